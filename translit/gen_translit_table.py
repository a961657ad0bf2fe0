#!/usr/bin/env python3
"""Generates translit/translit_table.inc, the substitutes of cjkv_translit.

Every row maps a code point that this module's Big5 table cannot convert to a
short substitute that it can: ASCII, or a code point with a row in
module/unicode_big5_tab.inc. The rows come from data on the machine, in this
order of precedence (the first kind that gives a substitute wins):

  variant        Other Big5 mappings decode some Big5 codes to code points
                 other than ours: Python's cp950 and big5hkscs codecs and the
                 C library's iconv(3) BIG5, CP950 and BIG5-HKSCS. For each code
                 of our table, a code point such a mapping gives it that we
                 cannot convert maps to our code point for that code, so text
                 written under that convention converts to the same bytes.
                 A mapping that moves characters within a lead-byte row (it
                 gives one of our codes a code point that our table has under
                 another code) lays that row out differently; its codes in
                 that row are not variants of ours and are skipped.
  symbol         A short hand-written list (SYMBOLS): symbols and letters to
                 readable ASCII or to a Big5 look-alike.
  format         Invisible format characters (FORMAT_CHARS), written as
                 nothing.
  decomposition  The compatibility decomposition (NFKD) with combining marks
                 dropped (but none where a mark is an overlay, which negates:
                 U+2209 is not U+2208): accented letters, ligatures, width variants,
                 circled, parenthesised, squared and styled forms, super- and
                 subscripts, compatibility ideographs.
  letter         A letter named "X WITH ..." that has no decomposition, to the
                 letter X (o with stroke to o).
  case           A letter whose case folding converts (the Cyrillic capitals
                 Big5 lacks to their small letters).
  box            Box drawing characters to the light line with the same arms.

Values of a derived substitute that do not convert themselves are replaced by
their own substitute (NFKD of U+00BD gives 1, U+2044, 2; U+2044 is "/").

The script refuses to write a table that breaks a rule: a key that converts,
a substitute of more than 8 values, a value that does not convert, an empty
substitute outside FORMAT_CHARS, two mappings that make one code point a
variant of two codes, a hand-written row that contradicts a variant, or a
source that cannot be read. Where the C library's charmap files are present,
they must agree with its iconv(3) on every code of our table.

The result depends on the Unicode data of the Python that runs it (see the
header of the output).

Usage:
  gen_translit_table.py            write translit/translit_table.inc
  gen_translit_table.py --check    exit 1 unless the committed file is exactly
                                   what would be written
  gen_translit_table.py --summary  print the rows per kind and the variant
                                   pairs to standard output
  gen_translit_table.py --output PATH
"""

import argparse
import ctypes
import gzip
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_OUTPUT = os.path.join(HERE, "translit_table.inc")
BIG5_TABLE = os.path.join(ROOT, "module", "unicode_big5_tab.inc")

MAX_VALUES = 8
KINDS = ["variant", "symbol", "format", "decomposition", "letter", "case", "box"]

PYTHON_CODECS = ["cp950", "big5hkscs"]
LIBC_CODESETS = ["BIG5", "CP950", "BIG5-HKSCS"]
# Charmap files of the C library, compared with its iconv(3) when present.
CHARMAPS = {
    "BIG5": "/usr/share/i18n/charmaps/BIG5.gz",
    "BIG5-HKSCS": "/usr/share/i18n/charmaps/BIG5-HKSCS.gz",
}


def s(text):
    return [ord(c) for c in text]


# Code point -> substitute (values that must convert as they are).
SYMBOLS = {
    0x20AC: s("EUR"),      # euro sign
    0x00A9: s("(C)"),      # copyright sign
    0x00AE: s("(R)"),      # registered sign
    0x2117: s("(P)"),      # sound recording copyright
    0x00A1: s("!"),        # inverted exclamation mark
    0x00BF: s("?"),        # inverted question mark
    0x00A6: s("|"),        # broken bar
    0x00AB: s("<<"),       # left-pointing double angle quotation mark
    0x00BB: s(">>"),       # right-pointing double angle quotation mark
    0x2039: s("<"),        # single left-pointing angle quotation mark
    0x203A: s(">"),        # single right-pointing angle quotation mark
    0x201A: s(","),        # single low-9 quotation mark
    0x201B: s("'"),        # single high-reversed-9 quotation mark
    0x201E: s('"'),        # double low-9 quotation mark
    0x201F: s('"'),        # double high-reversed-9 quotation mark
    0x00B4: s("'"),        # acute accent
    0x00A8: s('"'),        # diaeresis
    0x00B8: s(","),        # cedilla
    0x02BC: s("'"),        # modifier letter apostrophe
    0x02CD: s("_"),        # modifier letter low macron
    0x2010: s("-"),        # hyphen
    0x2012: s("-"),        # figure dash
    0x2043: s("-"),        # hyphen bullet
    0x2212: s("-"),        # minus sign
    0x2015: [0x2014],      # horizontal bar: em dash
    0x2016: [0x2225],      # double vertical line: parallel to
    0x2023: [0x2022],      # triangular bullet: bullet
    0x2219: [0x2022],      # bullet operator: bullet
    0x25E6: [0x25CB],      # white bullet: white circle
    0x2044: s("/"),        # fraction slash
    0x2217: s("*"),        # asterisk operator
    0x2053: s("~"),        # swung dash
    0x301C: [0x223C],      # wave dash: the tilde at Big5 A1E3
    0xFFE3: [0x203E],      # fullwidth macron: overline
    0x2264: [0x2266],      # less-than or equal to
    0x2265: [0x2267],      # greater-than or equal to
    0x2194: s("<->"),      # left right arrow
    0x3007: [0x25CB],      # ideographic number zero: white circle
    0x00C6: s("AE"), 0x00E6: s("ae"),   # ae
    0x0152: s("OE"), 0x0153: s("oe"),   # ligature oe
    0x00DF: s("ss"), 0x1E9E: s("SS"),   # sharp s
    0x00DE: s("TH"), 0x00FE: s("th"),   # thorn
    0x00D0: s("D"), 0x00F0: s("d"),     # eth
    0x0131: s("i"),        # dotless i
    0x0237: s("j"),        # dotless j
}

# Invisible format characters: written as nothing rather than as "?".
FORMAT_CHARS = [0x00AD, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,
                0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                0x2060, 0x2061, 0x2062, 0x2063, 0x2064,
                0x2066, 0x2067, 0x2068, 0x2069]

BOX_DIRECTIONS = {"UP": "U", "DOWN": "D", "LEFT": "L", "RIGHT": "R",
                  "VERTICAL": "UD", "HORIZONTAL": "LR"}
BOX_IGNORED = {"LIGHT", "HEAVY", "DOUBLE", "SINGLE", "AND", "TRIPLE",
               "QUADRUPLE", "DASH", "ARC"}


# --- This module's Big5 table ------------------------------------------------

def read_big5_table(path=BIG5_TABLE):
    """Returns ({code point: Big5 code}, problems) from the committed rows."""
    rows, problems = {}, []
    try:
        with open(path, "r", encoding="ascii") as f:
            lines = f.read().splitlines()
    except OSError as e:
        return {}, ["cannot read %s: %s" % (path, e)]
    prev = -1
    for line in lines:
        if line.startswith("//") or not line.strip():
            continue
        m = re.fullmatch(r"\{0x([0-9A-F]+), 0x([0-9A-F]+)\},", line)
        if not m:
            problems.append("unreadable Big5 row: %r" % line)
            continue
        ucs, code = int(m.group(1), 16), int(m.group(2), 16)
        if ucs <= prev:
            problems.append("Big5 rows not sorted at U+%04X" % ucs)
        prev = ucs
        rows[ucs] = code
    if not rows:
        problems.append("no Big5 rows in %s" % path)
    return rows, problems


class Big5:
    """What this module's Big5 side converts: ASCII, and every row."""

    def __init__(self, rows):
        self.rows = dict(rows)
        self.ucs_of = {code: ucs for ucs, code in self.rows.items()}

    def converts(self, cp):
        return cp < 0x80 or cp in self.rows


# --- Other Big5 mappings -----------------------------------------------------

def python_decoder(codec):
    def decode(code):
        try:
            text = bytes([code >> 8, code & 0xFF]).decode(codec)
        except UnicodeDecodeError:
            return None
        return [ord(c) for c in text]
    return decode


class _Libc:
    lib = None

    @classmethod
    def get(cls):
        if cls.lib is None:
            lib = ctypes.CDLL(None, use_errno=True)
            lib.iconv_open.restype = ctypes.c_void_p
            lib.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
            lib.iconv.restype = ctypes.c_size_t
            lib.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                                  ctypes.POINTER(ctypes.c_size_t),
                                  ctypes.POINTER(ctypes.c_char_p),
                                  ctypes.POINTER(ctypes.c_size_t)]
            lib.iconv_close.argtypes = [ctypes.c_void_p]
            cls.lib = lib
        return cls.lib


def libc_decoder(codeset):
    """A decoder through the C library's iconv(3), or None if it lacks the codeset."""
    lib = _Libc.get()
    cd = lib.iconv_open(b"UCS-4LE", codeset.encode("ascii"))
    if cd is None or cd == ctypes.c_void_p(-1).value:
        return None

    def decode(code):
        src = ctypes.create_string_buffer(bytes([code >> 8, code & 0xFF]), 2)
        dst = ctypes.create_string_buffer(64)
        ip, il = ctypes.c_char_p(ctypes.addressof(src)), ctypes.c_size_t(2)
        op, ol = ctypes.c_char_p(ctypes.addressof(dst)), ctypes.c_size_t(64)
        lib.iconv(cd, None, None, None, None)
        r = lib.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        if r == ctypes.c_size_t(-1).value or il.value != 0:
            return None
        raw = dst.raw[:64 - ol.value]
        return [int.from_bytes(raw[i:i + 4], "little") for i in range(0, len(raw), 4)]
    return decode


def read_charmap(path):
    """{Big5 code: [code point]} of the two-byte entries of a charmap file."""
    out = {}
    with gzip.open(path, "rt", encoding="latin-1") as f:
        inside = False
        for line in f:
            if line.startswith("CHARMAP"):
                inside = True
            elif line.startswith("END CHARMAP"):
                break
            elif inside:
                m = re.match(r"(?:%IRREVERSIBLE%)?<U([0-9A-Fa-f]+)>\s+/x([0-9a-f]{2})/x([0-9a-f]{2})\s", line)
                if m:
                    code = int(m.group(2), 16) * 256 + int(m.group(3), 16)
                    out.setdefault(code, []).append(int(m.group(1), 16))
    return out


def default_sources():
    """Returns ([(name, decode)], problems)."""
    sources, problems = [], []
    for codec in PYTHON_CODECS:
        sources.append(("python " + codec, python_decoder(codec)))
    for codeset in LIBC_CODESETS:
        dec = libc_decoder(codeset)
        if dec is None:
            problems.append("the C library's iconv has no %s" % codeset)
        else:
            sources.append(("iconv " + codeset, dec))
    return sources, problems


def cross_check_charmaps(big5, sources):
    """Charmap files that are present must agree with iconv on our codes."""
    problems = []
    by_name = dict(sources)
    for codeset, path in CHARMAPS.items():
        dec = by_name.get("iconv " + codeset)
        if dec is None or not os.path.exists(path):
            continue
        charmap = read_charmap(path)
        for code in sorted(big5.ucs_of):
            if charmap.get(code) != dec(code):
                problems.append("%s and iconv %s disagree on %04X" % (path, codeset, code))
    return problems


def variant_pairs(big5, sources):
    """Returns (pairs, skipped_rows, problems).

    pairs: {variant code point: (our code point, Big5 code, [source names])}.
    skipped_rows: [(source name, lead byte)] laid out differently from ours."""
    pairs, skipped, problems = {}, [], []
    for name, decode in sources:
        decoded = {code: decode(code) for code in sorted(big5.ucs_of)}
        moved = set()
        for code, got in decoded.items():
            if got is not None and len(got) == 1 and got[0] in big5.rows \
                    and big5.rows[got[0]] != code:
                moved.add(code >> 8)
        skipped += [(name, lead) for lead in sorted(moved)]
        for code, got in decoded.items():
            if code >> 8 in moved or got is None or len(got) != 1:
                continue
            cp, ours = got[0], big5.ucs_of[code]
            if cp == ours or big5.converts(cp):
                continue
            if cp in pairs and pairs[cp][0] != ours:
                problems.append("U+%04X is %04X in %s but %04X in %s"
                                % (cp, code, name, pairs[cp][1], ", ".join(pairs[cp][2])))
                continue
            pairs.setdefault(cp, (ours, code, []))[2].append(name)
    return pairs, skipped, problems


# --- Derived substitutes -----------------------------------------------------

def _name(cp):
    try:
        return unicodedata.name(chr(cp))
    except ValueError:
        return ""


def _is_letter(cp):
    return unicodedata.category(chr(cp)).startswith("L")


def decomposition(cp):
    ch = chr(cp)
    decomposed = unicodedata.normalize("NFKD", ch)
    # An overlay mark negates or strikes through (U+2209 is U+2208 with a
    # long solidus overlay): without it the meaning turns round.
    if any(unicodedata.combining(c) == 1 for c in decomposed):
        return None
    out = [ord(c) for c in decomposed if not unicodedata.category(c).startswith("M")]
    if not out or out == [cp]:
        return None
    # Spacing accents decompose to a space and a mark: a bare space says nothing.
    if all(v == 0x20 for v in out) and unicodedata.category(ch) != "Zs":
        return None
    return out


def base_letter(cp):
    if not _is_letter(cp):
        return None
    m = re.fullmatch(r"(.+?) WITH .+", _name(cp))
    if not m:
        return None
    try:
        base = ord(unicodedata.lookup(m.group(1)))
    except KeyError:
        return None
    return [base] if _is_letter(base) and base != cp else None


def case_folded(cp):
    if not _is_letter(cp):
        return None
    folded = [ord(c) for c in chr(cp).casefold()]
    return folded if folded != [cp] else None


def box_arms(cp):
    name = _name(cp)
    if not name.startswith("BOX DRAWINGS "):
        return None
    arms = set()
    for word in name[len("BOX DRAWINGS "):].split():
        if word in BOX_DIRECTIONS:
            arms.update(BOX_DIRECTIONS[word])
        elif word not in BOX_IGNORED:
            return None
    if len(arms) == 1:   # a half line: the whole line of its axis
        arms.update("UD" if arms <= set("UD") else "LR")
    return frozenset(arms) if arms else None


class Builder:
    def __init__(self, big5, variants):
        self.big5 = big5
        self.variants = variants
        self.memo = {}
        self.light_box = {}
        for cp in range(0x2500, 0x2580):
            name = _name(cp)
            arms = box_arms(cp)
            if arms and big5.converts(cp) and name.startswith("BOX DRAWINGS LIGHT ") \
                    and not set(name.split()) & {"HEAVY", "DOUBLE", "DASH", "ARC",
                                                 "TRIPLE", "QUADRUPLE"}:
                self.light_box.setdefault(arms, cp)

    def box(self, cp):
        arms = box_arms(cp)
        target = self.light_box.get(arms) if arms else None
        return [target] if target is not None and target != cp else None

    def direct(self, cp):
        """A fixed substitute: (kind, values) or None."""
        if cp in self.variants:
            return "variant", [self.variants[cp][0]]
        if cp in SYMBOLS:
            return "symbol", list(SYMBOLS[cp])
        if cp in FORMAT_CHARS:
            return "format", []
        return None

    def resolve(self, cp):
        """(kind, values) for a code point that does not convert, or None."""
        if cp in self.memo:
            return self.memo[cp]
        fixed = self.direct(cp)
        if fixed is not None:
            self.memo[cp] = fixed
            return fixed
        self.memo[cp] = None   # while in progress: a cycle finds nothing
        for kind, rule in (("decomposition", decomposition), ("letter", base_letter),
                           ("case", case_folded), ("box", self.box)):
            values = rule(cp)
            if values is None:
                continue
            out = []
            for v in values:
                if self.big5.converts(v):
                    out.append(v)
                    continue
                sub = self.resolve(v)
                if sub is None or not sub[1]:
                    out = None
                    break
                out += sub[1]
            if out and len(out) <= MAX_VALUES:
                self.memo[cp] = (kind, out)
                break
        return self.memo[cp]


def candidate_code_points():
    for cp in range(0x80, 0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        yield cp


def build(big5, variants):
    """Returns (entries, problems); entries as (key, kind, values) sorted by key."""
    problems = []
    for cp, values in SYMBOLS.items():
        if cp in variants and [variants[cp][0]] != values:
            problems.append("symbol U+%04X contradicts its variant U+%04X"
                            % (cp, variants[cp][0]))
        for v in values:
            if not big5.converts(v):
                problems.append("symbol U+%04X: value U+%04X does not convert" % (cp, v))
    builder = Builder(big5, variants)
    entries = []
    for cp in candidate_code_points():
        if big5.converts(cp):
            continue
        category = unicodedata.category(chr(cp))
        # Unassigned code points have no data; private-use ones only variants.
        if category == "Cn" or (category == "Co" and cp not in variants):
            continue
        got = builder.resolve(cp)
        if got is not None:
            entries.append((cp, got[0], got[1]))
    return entries, problems


def verify(entries, big5):
    """Every rule of the table; returns the broken ones as texts."""
    problems = []
    prev = -1
    for cp, kind, values in entries:
        if cp <= prev:
            problems.append("keys not strictly ascending at U+%04X" % cp)
        prev = cp
        if kind not in KINDS:
            problems.append("U+%04X: unknown kind %r" % (cp, kind))
        if big5.converts(cp):
            problems.append("key U+%04X converts without a substitute" % cp)
        if not 0x80 <= cp <= 0x10FFFF or 0xD800 <= cp <= 0xDFFF:
            problems.append("key U+%04X is not a non-ASCII code point" % cp)
        if len(values) > MAX_VALUES:
            problems.append("U+%04X: %d values, more than %d" % (cp, len(values), MAX_VALUES))
        if not values and cp not in FORMAT_CHARS:
            problems.append("U+%04X: empty substitute" % cp)
        if values and kind == "format":
            problems.append("U+%04X: a format character with values" % cp)
        if cp in FORMAT_CHARS and unicodedata.category(chr(cp)) != "Cf":
            problems.append("U+%04X is listed as a format character but is not one" % cp)
        for v in values:
            if v == 0 or not big5.converts(v):
                problems.append("U+%04X: value U+%04X does not convert" % (cp, v))
    return problems


def render(entries):
    counts = {kind: 0 for kind in KINDS}
    for _, kind, _ in entries:
        counts[kind] += 1
    lines = [
        "// Generated by translit/gen_translit_table.py; do not edit.",
        "// Substitutes for code points the Big5 table lacks: {code point, count, {values}},",
        "// sorted by code point; every value is ASCII or has a Big5 row.",
        "// Unicode data %s. Rows: %d (%s)." % (
            unicodedata.unidata_version, len(entries),
            ", ".join("%s %d" % (k, counts[k]) for k in KINDS)),
    ]
    for cp, kind, values in entries:
        vals = ", ".join("0x%04X" % v for v in values)
        lines.append("{0x%04X, %d, {%s}}, // %s" % (cp, len(values), vals, kind))
    return "\n".join(lines) + "\n"


def generate(big5_path=BIG5_TABLE, sources=None):
    """Returns (text, entries, report, problems); text is None when refused."""
    rows, problems = read_big5_table(big5_path)
    big5 = Big5(rows)
    if sources is None:
        sources, source_problems = default_sources()
        problems += source_problems
        problems += cross_check_charmaps(big5, sources)
    variants, skipped, variant_problems = variant_pairs(big5, sources)
    problems += variant_problems
    entries, build_problems = build(big5, variants)
    problems += build_problems
    problems += verify(entries, big5)
    report = {"variants": variants, "skipped_rows": skipped, "entries": entries,
              "sources": [name for name, _ in sources]}
    return (None if problems else render(entries)), entries, report, problems


def print_summary(report, out=sys.stdout):
    counts = {kind: 0 for kind in KINDS}
    for _, kind, _ in report["entries"]:
        counts[kind] += 1
    print("sources: %s" % ", ".join(report["sources"]), file=out)
    print("rows: %d" % len(report["entries"]), file=out)
    for kind in KINDS:
        print("  %-13s %d" % (kind, counts[kind]), file=out)
    for name, lead in report["skipped_rows"]:
        print("skipped, laid out differently: %s row %02X" % (name, lead), file=out)
    print("variant pairs (variant -> ours, Big5 code, sources):", file=out)
    for cp, (ours, code, names) in sorted(report["variants"].items()):
        print("  U+%04X -> U+%04X  %04X  %s" % (cp, ours, code, ", ".join(names)), file=out)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Generate the transliteration table.")
    parser.add_argument("--check", action="store_true",
                        help="verify that the output file is what would be written")
    parser.add_argument("--summary", action="store_true",
                        help="print the rows per kind and the variant pairs")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="file to write or check")
    args = parser.parse_args(argv)

    text, _, report, problems = generate()
    if text is None:
        for problem in problems[:50]:
            print("gen_translit_table: " + problem, file=sys.stderr)
        if len(problems) > 50:
            print("gen_translit_table: ... and %d more" % (len(problems) - 50), file=sys.stderr)
        print("gen_translit_table: table refused, nothing written", file=sys.stderr)
        return 2
    if args.summary:
        print_summary(report)
        return 0
    if args.check:
        try:
            with open(args.output, "r", encoding="ascii", newline="") as f:
                current = f.read()
        except OSError as e:
            print("gen_translit_table: cannot read %s: %s" % (args.output, e), file=sys.stderr)
            return 1
        if current != text:
            print("gen_translit_table: %s differs from the generated table; run %s"
                  % (args.output, os.path.relpath(__file__, ROOT)), file=sys.stderr)
            return 1
        return 0
    with open(args.output, "w", encoding="ascii", newline="") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
