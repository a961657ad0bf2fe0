#!/usr/bin/env python3
"""Generates translit/translit_table.inc, the substitutes of cjkv_translit.

Every row maps a code point that this module's Big5 table cannot convert to a
short substitute that it can: ASCII, or a code point with a row in
encodings/big5/unicode_big5_tab.inc. The table serves the module's other
Big5 variants too (CP950 and BIG5-HKSCS, their committed tables in
encodings/big5/): a code point that Big5 has and such a variant lacks has a
row whose values that variant has (see same-code below); and the engine
replaces a value of a substitute that its target lacks by that value's own
substitute, once, so that a Big5 substitute reaches CP950 too (U+2023 to
U+2022, which CP950 writes as U+2027). The rows come from standard data on
the machine (translit_data.py reads it; big5_mappings.py reads the Big5
mappings), in this order of precedence, the first kind that gives a
substitute winning:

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
  same-code      For a code point our Big5 has and a variant lacks (CP950
                 lacks U+00A2, U+2022 ...): the variant's code point for the
                 same Big5 code (U+FFE0 for A246, U+2027 for A145), so that
                 it is written as the same bytes (Python's cp950 encoder
                 writes these bytes for them too). Such a code point
                 without one is derived as below, with "converts" meaning
                 that every variant lacking it has the values.
  symbol         A hand-written list (SYMBOLS): a Big5 character that looks
                 and reads the same where one fits (U+22EF midline ellipsis to
                 the ellipsis at A14B, full-width forms Big5 lacks to Big5's
                 full-width look-alikes), else readable ASCII (currency signs
                 to their ISO 4217 codes), and the overlay marks that negate.
  format         Invisible format characters (FORMAT_CHARS), written as
                 nothing.
  compatibility, z-variant, traditional, semantic
                 Unihan's variants of an ideograph, in this order of
                 preference: kCompatibilityVariant (the unified ideograph a
                 compatibility ideograph stands for), kZVariant (the same
                 character drawn differently), kTraditionalVariant (the
                 traditional form of a simplified character), kSemanticVariant
                 (a character of the same meaning). Only a variant that
                 converts is taken. Where a property names several that do
                 (a simplified character with several traditional forms: 发 is
                 發 or 髮), the choice is CLDR's Simplified-Traditional
                 transform when its single-character rule gives one of them,
                 else the most common: the lowest kFrequency, then the Big5
                 level of frequently used characters (A440-C67E), then the
                 lowest Big5 code. Each such row's comment says which rule
                 chose it among what.
  decomposition  The compatibility decomposition (NFKD) with combining marks
                 dropped (but none where a mark is an overlay, which negates:
                 U+2209 is not U+2208): accented letters, ligatures, width
                 variants, circled, parenthesised, squared and styled forms,
                 super- and subscripts, Kangxi radicals.
  latin-ascii    CLDR's Latin-ASCII transform: its rules for one character
                 without context (IPA and other letters, small capitals,
                 punctuation).
  negation       A relation or arrow with a solidus overlay (U+226E, U+219A)
                 to "!" and the relation ("!<"), as != reads.
  control-picture  U+2400-U+2426 to the abbreviation of the control
                 character pictured (NameAliases.txt): "NUL", "ESC".
  letter         A letter named "X WITH ..." with no other substitute, to the
                 letter X (o with stroke to o).
  case           A letter whose case folding converts (the Cyrillic capitals
                 Big5 lacks to their small letters).
  box            Box drawing characters to the light line with the same arms.
  radical        A CJK radical or stroke to its equivalent unified ideograph
                 (EquivalentUnifiedIdeograph.txt).
  mark           A nonspacing or enclosing combining mark alone, written as
                 nothing: the letter it follows converts or is transliterated
                 by itself (e + U+0301 gives e).

Values of a derived substitute that do not convert themselves are replaced by
their own substitute (NFKD of U+00BD gives 1, U+2044, 2; U+2044 is "/").
A Unihan variant must convert itself.

The script refuses to write a table that breaks a rule: a key that converts,
a substitute of more than 8 values, a value that does not convert, an empty
substitute but for a format character or a mark, two mappings that make one
code point a variant of two codes, a hand-written row that contradicts a
variant or a value of it that does not convert, or a source that cannot be
read. Where the C library's charmap files are present, they must agree with
its iconv(3) on every code of our table.

The data versions used are written in the header of the output; --check
fails where the machine's data give another table (.ci/install-deps installs
the Debian packages unicode-data and unicode-cldr-core).

Usage:
  gen_translit_table.py            write translit/translit_table.inc
  gen_translit_table.py --check    exit 1 unless the committed file is exactly
                                   what would be written
  gen_translit_table.py --summary  print the data versions, the rows per kind,
                                   the choices among several variants and the
                                   variant pairs to standard output
  gen_translit_table.py --output PATH
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True   # run from the source tree: leave nothing in it
sys.path.insert(0, HERE)

import big5_mappings  # noqa: E402
import translit_data  # noqa: E402
from big5_mappings import (BIG5_TABLE, Big5, cross_check_charmaps,  # noqa: E402,F401
                           default_sources, read_big5_table, read_targets, variant_pairs)

ROOT = os.path.dirname(HERE)
DEFAULT_OUTPUT = os.path.join(HERE, "translit_table.inc")

MAX_VALUES = 8
UNIHAN_ORDER = [("compatibility", "kCompatibilityVariant"), ("z-variant", "kZVariant"),
                ("traditional", "kTraditionalVariant"), ("semantic", "kSemanticVariant")]
KINDS = (["variant", "same-code", "symbol", "format"] + [kind for kind, _ in UNIHAN_ORDER]
         + ["decomposition", "latin-ascii", "negation", "control-picture", "letter", "case",
            "box", "radical", "mark"])

# The frequently used characters of Big5 (its first level).
BIG5_LEVEL_1 = range(0xA440, 0xC67F)


def s(text):
    return [ord(c) for c in text]


# Code point -> substitute (values that must convert as they are).
SYMBOLS = {
    # Readable ASCII.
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
    0x02BC: s("'"),        # modifier letter apostrophe: letters within Latin words
                           # stay ASCII (CLDR's rule for U+02BB and U+02B9 alike),
                           # where a full-width Big5 quote would split the word
    0x02CD: s("_"),        # modifier letter low macron
    0x02C8: s("'"),        # modifier letter vertical line (IPA stress)
    0x2010: s("-"),        # hyphen
    0x2012: s("-"),        # figure dash
    0x2043: s("-"),        # hyphen bullet
    0x2212: s("-"),        # minus sign
    0x2044: s("/"),        # fraction slash
    0x2217: s("*"),        # asterisk operator
    0x2053: s("~"),        # swung dash
    0x2194: s("<->"),      # left right arrow
    0x21D0: s("<="),       # leftwards double arrow
    0x21D2: s("=>"),       # rightwards double arrow
    0x21D4: s("<=>"),      # left right double arrow
    0x00AC: s("!"),        # not sign, as C writes it
    0x2020: s("+"),        # dagger
    0x2021: s("++"),       # double dagger
    0x204A: s("&"),        # Tironian sign et
    0x211E: s("Rx"),       # prescription take
    0x212E: s("e"),        # estimated symbol
    0x2216: s("\\"),       # set minus
    0x226A: s("<<"),       # much less-than
    0x226B: s(">>"),       # much greater-than
    0x22D8: s("<<<"),      # very much less-than
    0x22D9: s(">>>"),      # very much greater-than
    0x2423: s("_"),        # open box (a visible space)
    0x263A: s(":)"),       # white smiling face
    0x263B: s(":)"),       # black smiling face
    0x27CB: s("/"),        # mathematical rising diagonal
    0x27CD: s("\\"),       # mathematical falling diagonal
    0x27E6: s("[|"), 0x27E7: s("|]"),   # mathematical white square brackets
    0x27E8: s("<"), 0x27E9: s(">"),     # mathematical angle brackets
    0x27EA: s("<<"), 0x27EB: s(">>"),   # mathematical double angle brackets
    0x27EC: s("(("), 0x27ED: s("))"),   # mathematical white tortoise shell brackets
    0x27EE: s("("), 0x27EF: s(")"),     # mathematical flattened parentheses
    0x2980: s("|||"),      # triple vertical bar delimiter
    0x2983: s("{|"), 0x2984: s("|}"),   # white curly brackets
    0x2985: s("(("), 0x2986: s("))"),   # white parentheses
    0x2987: s("(|"), 0x2988: s("|)"),   # Z notation image brackets
    0x2989: s("<|"), 0x298A: s("|>"),   # Z notation binding brackets
    0x29E3: s("#"),        # equals sign and slanted parallel
    0x29E5: s("#"),        # identical to and slanted parallel
    0x29F5: s("\\"),       # reverse solidus operator
    0x29F8: s("/"),        # big solidus
    0x29F9: s("\\"),       # big reverse solidus
    0x29FC: s("<"), 0x29FD: s(">"),     # curved angle brackets
    0x29FE: s("+"),        # tiny
    0x29FF: s("-"),        # miny
    0x2424: s("NL"),       # symbol for newline
    0x05F3: s("'"),        # Hebrew punctuation geresh
    0x05F4: s('"'),        # Hebrew punctuation gershayim
    0x02DD: s('"'),        # double acute accent
    0x2243: s("~-"),       # asymptotically equal to
    0x2245: s("~="),       # approximately equal to
    0x2272: s("<~"), 0x2273: s(">~"),   # less-than or greater-than or equivalent to
    0x2276: s("<>"), 0x2277: s("><"),   # less-than or greater-than, greater-than or less-than
    0x00C6: s("AE"), 0x00E6: s("ae"),   # ae
    0x0152: s("OE"), 0x0153: s("oe"),   # ligature oe
    0x00DF: s("ss"), 0x1E9E: s("SS"),   # sharp s
    0x00DE: s("TH"), 0x00FE: s("th"),   # thorn
    0x00D0: s("D"), 0x00F0: s("d"),     # eth
    0x0131: s("i"),        # dotless i
    0x0237: s("j"),        # dotless j
    # Currency signs: their ISO 4217 codes (others come from CLDR).
    0x058F: s("AMD"), 0x20A1: s("CRC"), 0x20A2: s("Cr"), 0x20A6: s("NGN"),
    0x20A7: s("Pts"), 0x20A9: s("KRW"), 0x20AA: s("ILS"), 0x20AB: s("VND"),
    0x20AD: s("LAK"), 0x20AE: s("MNT"), 0x20AF: s("GRD"), 0x20B1: s("PHP"),
    0x20B2: s("PYG"), 0x20B4: s("UAH"), 0x20B5: s("GHS"), 0x20B8: s("KZT"),
    0x20B9: s("INR"), 0x20BA: s("TRY"), 0x20BC: s("AZN"), 0x20BD: s("RUB"),
    0x20BE: s("GEL"), 0x20BF: s("BTC"), 0x20C0: s("KGS"),
    # A Big5 character that fits, rather than an ASCII spelling.
    0x22EF: [0x2026],      # midline horizontal ellipsis: the ellipsis at A14B
    0x2015: [0x2014],      # horizontal bar: em dash
    0x2016: [0x2225],      # double vertical line: parallel to
    0x2023: [0x2022],      # triangular bullet: bullet
    0x2219: [0x2022],      # bullet operator: bullet
    0x25E6: [0x25CB],      # white bullet: white circle
    0x22C5: [0x00B7],      # dot operator: middle dot
    0x2236: [0xFF1A],      # ratio: full-width colon
    0x301C: [0x223C],      # wave dash: the tilde at Big5 A1E3
    0xFFE3: [0x203E],      # fullwidth macron: overline
    0x2248: [0x2252],      # almost equal to: the approximately equal sign at A1DC
    0x2264: [0x2266],      # less-than or equal to
    0x2265: [0x2267],      # greater-than or equal to
    0x3007: [0x25CB],      # ideographic number zero: white circle
    0x30FB: [0x2022],      # katakana middle dot: the interpunct at A145
    0x30FC: [0x2014],      # katakana prolonged sound mark: the full-width dash at A158
    0xFF02: [0x201D],      # fullwidth quotation mark: right double quotation mark
    0xFF07: [0x2019],      # fullwidth apostrophe: right single quotation mark
    0xFF3B: [0x3014],      # fullwidth left square bracket: left tortoise shell bracket
    0xFF3D: [0x3015],      # fullwidth right square bracket: right tortoise shell bracket
    0xFF3E: [0xFE3F],      # fullwidth circumflex accent: the full-width caret at A173
    0xFF40: [0x2035],      # fullwidth grave accent: reversed prime
    0xFFE4: [0xFF5C],      # fullwidth broken bar: fullwidth vertical line
    # Overlay marks that negate what they follow (= and U+0338 is not-equal),
    # as the line they draw, so that the negation survives.
    0x0337: s("/"), 0x0338: s("/"),     # short and long solidus overlay
    0x20D2: s("|"), 0x20D3: s("|"),     # long and short vertical line overlay
    0x20E5: s("\\"),       # reverse solidus overlay
    0x20E6: s("||"),       # double vertical stroke overlay
    0x20EB: s("//"),       # long double solidus overlay
}

# Invisible format characters: written as nothing rather than as "?".
FORMAT_CHARS = [0x00AD, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,
                0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                0x2060, 0x2061, 0x2062, 0x2063, 0x2064,
                0x2066, 0x2067, 0x2068, 0x2069]

NEGATING_OVERLAY = 0x0338   # combining long solidus overlay
CONTROL_PICTURES = range(0x2400, 0x2427)

BOX_DIRECTIONS = {"UP": "U", "DOWN": "D", "LEFT": "L", "RIGHT": "R",
                  "VERTICAL": "UD", "HORIZONTAL": "LR"}
BOX_IGNORED = {"LIGHT", "HEAVY", "DOUBLE", "SINGLE", "AND", "TRIPLE",
               "QUADRUPLE", "DASH", "ARC"}


class Data:
    """The standard data a table is derived from."""

    def __init__(self, ucd, unihan, cldr):
        self.ucd, self.unihan, self.cldr = ucd, unihan, cldr

    @classmethod
    def load(cls):
        """Reads the machine's data; raises translit_data.DataError."""
        return cls(translit_data.UCD(), translit_data.Unihan(), translit_data.CLDR())


# --- Derived substitutes -----------------------------------------------------

class Builder:
    """Finds the substitute of each code point: (kind, values, note) or None.
    note says, for a choice among several variants, which rule chose and
    among what; otherwise it is empty."""

    def __init__(self, big5, variants, data, variant_kind="variant"):
        self.big5 = big5
        self.variants = variants
        self.variant_kind = variant_kind
        self.ucd, self.unihan, self.cldr = data.ucd, data.unihan, data.cldr
        self.memo = {}
        self.light_box = {}
        for cp in range(0x2500, 0x2580):
            name = self.name(cp)
            arms = self.box_arms(cp)
            if arms and big5.converts(cp) and name.startswith("BOX DRAWINGS LIGHT ") \
                    and not set(name.split()) & {"HEAVY", "DOUBLE", "DASH", "ARC",
                                                 "TRIPLE", "QUADRUPLE"}:
                self.light_box.setdefault(arms, cp)
        self.controls = {}   # a control character's name without spaces -> its abbreviation
        for cp in list(range(0x00, 0x21)) + [0x7F]:
            names = [a for a, kind in self.ucd.aliases.get(cp, []) if kind != "abbreviation"]
            names += [n for n in (self.name(cp), self.ucd.old_name.get(cp)) if n]
            abbreviations = [a for a, kind in self.ucd.aliases.get(cp, []) if kind == "abbreviation"]
            for n in names:
                initials = "".join(w[0] for w in n.split())
                abbr = initials if initials in abbreviations else (abbreviations or [None])[0]
                if abbr:
                    self.controls[n.replace(" ", "")] = abbr

    # Unicode properties
    def name(self, cp):
        return self.ucd.name.get(cp, "")

    def category(self, cp):
        return self.ucd.category.get(cp, "Cn")

    def is_letter(self, cp):
        return self.category(cp).startswith("L")

    def is_mark(self, cp):
        return self.category(cp).startswith("M")

    # Fixed substitutes
    def direct(self, cp):
        if cp in self.variants:
            return self.variant_kind, [self.variants[cp][0]], ""
        if cp in SYMBOLS:
            return "symbol", list(SYMBOLS[cp]), ""
        if cp in FORMAT_CHARS:
            return "format", [], ""
        return None

    def ideograph(self, cp):
        """A Unihan variant that converts, in the order of preference."""
        for kind, prop in UNIHAN_ORDER:
            found = [v for v in dict.fromkeys(self.unihan.get(cp, prop))
                     if v != cp and self.big5.converts(v)]
            if not found:
                continue
            if len(found) == 1:
                return kind, found, ""
            among = " ".join("U+%04X" % v for v in found)
            cldr = self.cldr.simplified_traditional.get(cp)
            if cldr is not None and len(cldr) == 1 and cldr[0] in found:
                return kind, cldr, "CLDR's choice among " + among
            common = min(found, key=lambda v: (self.unihan.frequency.get(v, 6),
                                               self.big5.rows[v] not in BIG5_LEVEL_1,
                                               self.big5.rows[v]))
            return kind, [common], "the most common among " + among
        return None

    # Derivations whose values may need substitutes of their own
    def decomposition(self, cp):
        if cp not in self.ucd.decomposition:
            return None
        decomposed = self.ucd.nfkd(cp)
        # An overlay mark negates or strikes through (U+2209 is U+2208 with a
        # long solidus overlay): without it the meaning turns round.
        if any(self.ucd.ccc.get(v) == 1 for v in decomposed):
            return None
        out = [v for v in decomposed if not self.is_mark(v)]
        if not out or out == [cp]:
            return None
        # Spacing accents decompose to a space and a mark: a bare space says nothing.
        if all(v == 0x20 for v in out) and self.category(cp) != "Zs":
            return None
        return out

    def latin_ascii(self, cp):
        out = self.cldr.latin_ascii.get(cp)
        # A rule to spaces alone drops a spacing accent's meaning, as above.
        if not out or (all(v == 0x20 for v in out) and self.category(cp) != "Zs"):
            return None
        return out

    def negation(self, cp):
        tag_values = self.ucd.decomposition.get(cp)
        if tag_values is None or tag_values[0] is not None:
            return None
        values = tag_values[1]
        if len(values) == 2 and values[1] == NEGATING_OVERLAY:
            return [ord("!"), values[0]]
        return None

    def control_picture(self, cp):
        if cp not in CONTROL_PICTURES:
            return None
        m = re.fullmatch(r"SYMBOL FOR (.+?)(?: FORM TWO)?", self.name(cp))
        abbr = self.controls.get(m.group(1).replace(" ", "")) if m else None
        return [ord(c) for c in abbr] if abbr else None

    def base_letter(self, cp):
        if not self.is_letter(cp):
            return None
        m = re.fullmatch(r"(.+?) WITH .+", self.name(cp))
        base = self.ucd.by_name.get(m.group(1)) if m else None
        return [base] if base is not None and self.is_letter(base) and base != cp else None

    def case_folded(self, cp):
        if not self.is_letter(cp):
            return None
        folded = self.ucd.casefold.get(cp)
        return folded if folded and folded != [cp] else None

    def box_arms(self, cp):
        name = self.name(cp)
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

    def box(self, cp):
        arms = self.box_arms(cp)
        target = self.light_box.get(arms) if arms else None
        return [target] if target is not None and target != cp else None

    def radical(self, cp):
        target = self.ucd.equivalent_unified.get(cp)
        return [target] if target is not None else None

    def derived_rules(self):
        return (("decomposition", self.decomposition), ("latin-ascii", self.latin_ascii),
                ("negation", self.negation), ("control-picture", self.control_picture),
                ("letter", self.base_letter), ("case", self.case_folded),
                ("box", self.box), ("radical", self.radical))

    def resolve(self, cp):
        """(kind, values, note) for a code point that does not convert, or None."""
        if cp in self.memo:
            return self.memo[cp]
        fixed = self.direct(cp) or self.ideograph(cp)
        if fixed is not None:
            self.memo[cp] = fixed
            return fixed
        self.memo[cp] = None   # while in progress: a cycle finds nothing
        for kind, rule in self.derived_rules():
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
                self.memo[cp] = (kind, out, "")
                return self.memo[cp]
        if self.category(cp) in ("Mn", "Me"):
            self.memo[cp] = ("mark", [], "")
        return self.memo[cp]


def candidate_code_points(data):
    """Assigned code points beyond ASCII (private-use ones only as variants)."""
    for cp in range(0x80, 0x110000):
        category = data.ucd.category.get(cp)
        if category is not None and category != "Cs":
            yield cp


def build(big5, variants, data):
    """Returns (entries, problems); entries as (key, kind, values, note) sorted by key."""
    problems = []
    for cp, values in SYMBOLS.items():
        if cp in variants and [variants[cp][0]] != values:
            problems.append("symbol U+%04X contradicts its variant U+%04X"
                            % (cp, variants[cp][0]))
        for v in values:
            if not big5.converts(v):
                problems.append("symbol U+%04X: value U+%04X does not convert" % (cp, v))
    builder = Builder(big5, variants, data)
    entries = []
    for cp in candidate_code_points(data):
        if big5.converts(cp):
            continue
        if data.ucd.category[cp] == "Co" and cp not in variants:
            continue
        got = builder.resolve(cp)
        if got is not None:
            entries.append((cp,) + got)
    return entries, problems


def lacking(targets, cp):
    """The targets that cannot convert cp."""
    return [t for t in targets if not t.converts(cp)]


def same_code_pairs(big5, lack, cps):
    """{code point: (the variants' code point for its Big5 code, code, names)}
    for the code points of cps, where every variant of lack has one code
    point for that code."""
    pairs = {}
    for cp in cps:
        code = big5.rows[cp]
        theirs = {t.ucs_of.get(code) for t in lack}
        if len(theirs) == 1 and None not in theirs:
            pairs[cp] = (theirs.pop(), code, [t.name for t in lack])
    return pairs


def build_for_targets(big5, targets, data):
    """Rows for the code points our Big5 has and other variants lack, each
    found against what every variant lacking it converts."""
    groups = {}
    for cp in sorted(big5.rows):
        lack = lacking(targets, cp)
        if lack:
            groups.setdefault(tuple(t.name for t in lack), (lack, []))[1].append(cp)
    entries = []
    for lack, cps in groups.values():
        first = lack[0]
        view = Big5({v: code for v, code in first.rows.items() if not lacking(lack, v)},
                    "+".join(t.name for t in lack))
        builder = Builder(view, same_code_pairs(big5, lack, cps), data, variant_kind="same-code")
        for cp in cps:
            got = builder.resolve(cp)
            if got is not None:
                entries.append((cp,) + got)
    return entries


def verify(entries, big5, data, targets=()):
    """Every rule of the table; returns the broken ones as texts. A key our
    Big5 converts must be one that a variant of targets lacks, and its values
    must convert in every variant that lacks it."""
    problems = []
    prev = -1
    for cp, kind, values, _ in entries:
        category = data.ucd.category.get(cp, "Cn")
        if cp <= prev:
            problems.append("keys not strictly ascending at U+%04X" % cp)
        prev = cp
        if kind not in KINDS:
            problems.append("U+%04X: unknown kind %r" % (cp, kind))
        lack = lacking(targets, cp) if big5.converts(cp) else [big5]
        if not lack:
            problems.append("key U+%04X converts without a substitute" % cp)
        if kind == "same-code" and lack == [big5]:
            problems.append("U+%04X: a same-code row for a code point Big5 lacks" % cp)
        if not 0x80 <= cp <= 0x10FFFF or 0xD800 <= cp <= 0xDFFF:
            problems.append("key U+%04X is not a non-ASCII code point" % cp)
        if len(values) > MAX_VALUES:
            problems.append("U+%04X: %d values, more than %d" % (cp, len(values), MAX_VALUES))
        if not values and kind not in ("format", "mark"):
            problems.append("U+%04X: empty substitute" % cp)
        if values and kind in ("format", "mark"):
            problems.append("U+%04X: a %s character with values" % (cp, kind))
        if kind == "format" and (cp not in FORMAT_CHARS or category != "Cf"):
            problems.append("U+%04X is written as nothing but is not a listed format character" % cp)
        if kind == "mark" and category not in ("Mn", "Me"):
            problems.append("U+%04X is written as nothing but is not a combining mark" % cp)
        for v in values:
            for t in lack:
                if v == 0 or not t.converts(v):
                    problems.append("U+%04X: value U+%04X does not convert in %s" % (cp, v, t.name))
    return problems


def data_versions(data):
    return ("Unicode %s (UnicodeData, CaseFolding, NameAliases, EquivalentUnifiedIdeograph, "
            "Unihan %s), CLDR %s (Simplified-Traditional, Latin-ASCII), Big5 mappings of "
            "%s iconv(3) and Python's cp950 and big5hkscs codecs, the committed %s tables"
            % (data.ucd.version, data.unihan.version, data.cldr.version,
               big5_mappings.libc_version(), " and ".join(n for n, _ in big5_mappings.TARGET_TABLES)))


def render(entries, versions):
    counts = {kind: 0 for kind in KINDS}
    for _, kind, _, _ in entries:
        counts[kind] += 1
    lines = [
        "// Generated by translit/gen_translit_table.py; do not edit.",
        "// Substitutes for code points the Big5 table lacks, and for those it has that",
        "// CP950 or BIG5-HKSCS lacks: {code point, count, {values}}, sorted by code point;",
        "// every value is ASCII or has a row in each table that lacks the code point.",
        "// Data: %s." % versions,
        "// Rows: %d (%s)." % (len(entries), ", ".join("%s %d" % (k, counts[k]) for k in KINDS)),
    ]
    for cp, kind, values, note in entries:
        vals = ", ".join("0x%04X" % v for v in values)
        lines.append("{0x%04X, %d, {%s}}, // %s%s" % (cp, len(values), vals, kind,
                                                      ": " + note if note else ""))
    return "\n".join(lines) + "\n"


def generate(big5_path=BIG5_TABLE, sources=None, data=None, target_tables=None):
    """Returns (text, entries, report, problems); text is None when refused."""
    rows, problems = read_big5_table(big5_path)
    big5 = Big5(rows)
    targets, target_problems = read_targets(target_tables)
    problems += target_problems
    if data is None:
        try:
            data = Data.load()
        except translit_data.DataError as e:
            return None, [], {}, problems + [str(e)]
    if sources is None:
        sources, source_problems = default_sources()
        problems += source_problems
        problems += cross_check_charmaps(big5, sources)
    variants, skipped, variant_problems = variant_pairs(big5, sources)
    problems += variant_problems
    entries, build_problems = build(big5, variants, data)
    entries = sorted(entries + build_for_targets(big5, targets, data))
    problems += build_problems
    problems += verify(entries, big5, data, targets)
    versions = data_versions(data)
    report = {"variants": variants, "skipped_rows": skipped, "entries": entries,
              "sources": [name for name, _ in sources], "versions": versions}
    return (None if problems else render(entries, versions)), entries, report, problems


def print_summary(report, out=sys.stdout):
    counts = {kind: 0 for kind in KINDS}
    for _, kind, _, _ in report["entries"]:
        counts[kind] += 1
    print("data: %s" % report["versions"], file=out)
    print("sources of variants: %s" % ", ".join(report["sources"]), file=out)
    print("rows: %d" % len(report["entries"]), file=out)
    for kind in KINDS:
        print("  %-15s %d" % (kind, counts[kind]), file=out)
    print("choices among several variants:", file=out)
    for cp, kind, values, note in report["entries"]:
        if note:
            print("  U+%04X -> U+%04X  %s, %s" % (cp, values[0], kind, note), file=out)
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
                        help="print the data versions, the rows per kind, the choices "
                             "among several variants and the variant pairs")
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
