"""This module's Big5 table as the transliteration generator sees it, and the
other Big5 mappings on the machine (Python's cp950 and big5hkscs codecs, the
C library's iconv(3) BIG5, CP950 and BIG5-HKSCS) whose code points for our
codes become variant substitutes."""

import ctypes
import gzip
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIG5_TABLE = os.path.join(ROOT, "encodings", "big5", "unicode_big5_tab.inc")
# The other Big5 variants the module writes, whose gaps the table also fills:
# (name, their committed {code point, code} rows).
TARGET_TABLES = [
    ("CP950", os.path.join(ROOT, "encodings", "big5", "cp950_two_way.inc")),
    ("BIG5-HKSCS", os.path.join(ROOT, "encodings", "big5", "ucs_hkscs_tab.inc")),
]

PYTHON_CODECS = ["cp950", "big5hkscs"]
LIBC_CODESETS = ["BIG5", "CP950", "BIG5-HKSCS"]
# Charmap files of the C library, compared with its iconv(3) when present.
CHARMAPS = {
    "BIG5": "/usr/share/i18n/charmaps/BIG5.gz",
    "BIG5-HKSCS": "/usr/share/i18n/charmaps/BIG5-HKSCS.gz",
}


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

    def __init__(self, rows, name="BIG5"):
        self.rows = dict(rows)
        self.name = name
        self.ucs_of = {code: ucs for ucs, code in self.rows.items()}

    def converts(self, cp):
        return cp < 0x80 or cp in self.rows


def read_targets(tables=None):
    """Returns ([Big5 of each other variant], problems): what CP950 and
    BIG5-HKSCS write as two bytes (their user-defined areas and composed
    pairs apart, which no substitute needs)."""
    targets, problems = [], []
    for name, path in TARGET_TABLES if tables is None else tables:
        rows, table_problems = read_big5_table(path)
        problems += table_problems
        targets.append(Big5(rows, name))
    return targets, problems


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



def libc_version():
    """The C library's name and version, as its iconv(3) data is named in the
    table's header: "glibc 2.36", or "the C library" where it does not say."""
    try:
        lib = ctypes.CDLL(None)
        lib.gnu_get_libc_version.restype = ctypes.c_char_p
        return "glibc " + lib.gnu_get_libc_version().decode("ascii")
    except (AttributeError, OSError):
        return "the C library"
