#!/usr/bin/env python3
"""Generates the CP950 table (Big5 as Windows' code page 950 has it) from ICU's
windows-950 converter, and a report of how Python's cp950 codec differs.

Each two-byte code (lead byte 81-FE, trail byte 40-7E or A1-FE) that ICU
reads as one character is a row:
  two-way   ICU writes the character back as the same code;
  one-way   ICU writes the character as another code: the code is read only;
  user-defined  one of Windows' four areas of user-defined characters, which
            map one-to-one, in code order, to the Private Use Area.
The files, in this directory:
  cp950_two_way.inc        {code point, code} outside the user-defined areas,
                           sorted by code point
  cp950_one_way.inc        {code, code point}, sorted by code
  cp950_user_defined.inc   {first code, last code, first code point}
  cp950_report.txt         the rows' counts, the one-way rows, and every
                           difference from Python's cp950

The generator refuses a table that breaks the rules below (the areas' layout,
the rows that tell windows-950 from other Big5 tables, nothing written that is
not read back), and refuses when Python's cp950 differs from ICU beyond the
differences known here: either converter would then be another variant.

Usage:
  gen_cp950_table.py            write the files
  gen_cp950_table.py --check    exit 1 unless the committed files are exactly
                                what would be written, 77 without ICU
  gen_cp950_table.py --dir DIR  write (or check) the files in DIR instead
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generated_files  # noqa: E402
import icu_windows950  # noqa: E402

NAME = "encodings/big5/gen_cp950_table.py"
TWO_WAY_FILE = "cp950_two_way.inc"
ONE_WAY_FILE = "cp950_one_way.inc"
USER_DEFINED_FILE = "cp950_user_defined.inc"
REPORT_FILE = "cp950_report.txt"
SKIP = generated_files.SKIP

# Windows' user-defined areas: (first code, last code, first code point).
USER_DEFINED_AREAS = [
    (0xFA40, 0xFEFE, 0xE000),
    (0x8E40, 0xA0FE, 0xE311),
    (0x8140, 0x8DFE, 0xEEB8),
    (0xC6A1, 0xC8FE, 0xF6B1),
]
PRIVATE_USE = (0xE000, 0xF8FF)

# Rows that tell windows-950 from other Big5 tables: code -> code point.
TELLING_TWO_WAY = {
    0xA145: 0x2027, 0xA14E: 0xFE51, 0xA1C2: 0x00AF, 0xA1E3: 0xFF5E, 0xA246: 0xFFE0,
    0xA3E1: 0x20AC, 0xF9D6: 0x7881, 0xF9FE: 0x2593, 0xF9F9: 0x2550,
}
TELLING_ONE_WAY = {0xA2A4: 0x2550, 0xA2CC: 0x5341, 0xF9FA: 0x256D}

# Where Python's cp950 is known to differ from windows-950: the codes it reads
# otherwise (the ETEN kana, Cyrillic and numbers in place of user-defined
# characters), and the code points it writes otherwise (best-fit writes of
# characters windows-950 only reads, and its choice for four box-drawing
# characters that both read at two codes).
PYTHON_READS_OTHERWISE = (0xC6A1, 0xC7FC)
PYTHON_WRITES_OTHERWISE = {
    0x00A2, 0x00A3, 0x00A5, 0x2022, 0x203E, 0x223C, 0x2609, 0x2641, 0xFF64,
    0x2550, 0x255E, 0x2561, 0x256A,
}


def is_lead(b):
    return 0x81 <= b <= 0xFE


def is_trail(b):
    return 0x40 <= b <= 0x7E or 0xA1 <= b <= 0xFE


def codes(first=0x8140, last=0xFEFE):
    """The two-byte codes from first to last, in code order."""
    return [c for c in range(first, last + 1) if is_lead(c >> 8) and is_trail(c & 0xFF)]


def code_bytes(code):
    return bytes([code >> 8, code & 0xFF])


def user_defined_rows():
    """code -> code point of every user-defined code."""
    rows = {}
    for first, last, ucs in USER_DEFINED_AREAS:
        for offset, code in enumerate(codes(first, last)):
            rows[code] = ucs + offset
    return rows


def one_char(text):
    return ord(text) if text is not None and len(text) == 1 else None


class Source:
    """A converter as three functions: two-byte code -> code point (or None),
    code point -> two-byte code (or None), and single byte -> code point (or
    None)."""

    def __init__(self, read, write, read_byte):
        self.read = read
        self.write = write
        self.read_byte = read_byte


def codec_source(decode, encode):
    def read(code):
        return one_char(decode(code_bytes(code)))

    def write(ucs):
        data = encode(chr(ucs))
        return data[0] << 8 | data[1] if data is not None and len(data) == 2 else None

    def read_byte(byte):
        return one_char(decode(bytes([byte])))
    return Source(read, write, read_byte)


def icu_source():
    return codec_source(icu_windows950.decode, icu_windows950.encode)


def python_decode(data):
    try:
        return data.decode("cp950")
    except UnicodeDecodeError:
        return None


def python_encode(text):
    try:
        return text.encode("cp950")
    except UnicodeEncodeError:
        return None


def python_source():
    return codec_source(python_decode, python_encode)


def code_points():
    return [u for u in range(0x80, 0x10000) if not 0xD800 <= u <= 0xDFFF]


def survey(source):
    """(reads, writes, bytes): code -> code point for every two-byte code read
    as one character, code point -> code for every code point written as two
    bytes, byte -> code point for every byte 80-FF read alone."""
    reads = {}
    for code in codes():
        ucs = source.read(code)
        if ucs is not None:
            reads[code] = ucs
    writes = {}
    for ucs in code_points():
        code = source.write(ucs)
        if code is not None:
            writes[ucs] = code
    single = {}
    for byte in range(0x80, 0x100):
        ucs = source.read_byte(byte)
        if ucs is not None:
            single[byte] = ucs
    return reads, writes, single


class Table:
    def __init__(self, reads, writes, single):
        user = user_defined_rows()
        self.single = single
        self.reads = reads
        self.writes = writes
        self.two_way = sorted((u, c) for c, u in reads.items() if writes.get(u) == c and c not in user)
        self.one_way = sorted((c, u) for c, u in reads.items() if writes.get(u) != c)
        self.user_defined = {c: u for c, u in reads.items() if c in user}


def check_table(table):
    """Every rule the table must keep; returns the broken ones as texts."""
    problems = []
    user = user_defined_rows()
    for code, ucs in sorted(user.items()):
        got = table.reads.get(code)
        if got != ucs:
            problems.append("user-defined %04X reads as %s, not U+%04X" % (code, fmt_ucs(got), ucs))
        elif table.writes.get(ucs) != code:
            problems.append("user-defined U+%04X is not written as %04X" % (ucs, code))
    for code, ucs in sorted(table.reads.items()):
        if code not in user and PRIVATE_USE[0] <= ucs <= PRIVATE_USE[1]:
            problems.append("%04X outside the user-defined areas reads as U+%04X" % (code, ucs))
        if ucs < 0x80:
            problems.append("%04X reads as ASCII U+%04X" % (code, ucs))
    for ucs, code in sorted(table.writes.items()):
        if table.reads.get(code) != ucs:
            problems.append("U+%04X is written as %04X, which reads as %s" % (ucs, code,
                                                                              fmt_ucs(table.reads.get(code))))
    one_way = dict(table.one_way)
    for code, ucs in sorted(one_way.items()):
        if ucs not in table.writes:
            problems.append("one-way %04X reads as U+%04X, which is not written at all" % (code, ucs))
    two_way = {c: u for u, c in table.two_way}
    for code, ucs in sorted(TELLING_TWO_WAY.items()):
        if two_way.get(code) != ucs:
            problems.append("telling row %04X <-> U+%04X is not two-way" % (code, ucs))
    for code, ucs in sorted(TELLING_ONE_WAY.items()):
        if one_way.get(code) != ucs:
            problems.append("telling row %04X -> U+%04X is not one-way" % (code, ucs))
    return problems


def python_differences(table, python):
    """(read differences, write differences, unexpected): the first two as
    lists of (key, ICU's value, Python's value), the last as texts."""
    preads, pwrites, _ = python
    read_diffs = [(c, table.reads.get(c), preads.get(c))
                  for c in sorted(set(table.reads) | set(preads)) if table.reads.get(c) != preads.get(c)]
    write_diffs = [(u, table.writes.get(u), pwrites.get(u))
                   for u in sorted(set(table.writes) | set(pwrites)) if table.writes.get(u) != pwrites.get(u)]
    user = user_defined_rows()
    unexpected = []
    for code, ours, theirs in read_diffs:
        lacks_user_defined = code in user and theirs is None
        if not lacks_user_defined and not PYTHON_READS_OTHERWISE[0] <= code <= PYTHON_READS_OTHERWISE[1]:
            unexpected.append("Python's cp950 reads %04X as %s, ICU as %s" % (code, fmt_ucs(theirs), fmt_ucs(ours)))
    for ucs, ours, theirs in write_diffs:
        lacks_user_defined = ours in user and theirs is None
        read_otherwise = theirs is not None and PYTHON_READS_OTHERWISE[0] <= theirs <= PYTHON_READS_OTHERWISE[1]
        if not (lacks_user_defined or read_otherwise or ucs in PYTHON_WRITES_OTHERWISE):
            unexpected.append("Python's cp950 writes U+%04X as %s, ICU as %s" % (ucs, fmt_code(theirs),
                                                                                 fmt_code(ours)))
    return read_diffs, write_diffs, unexpected


def fmt_ucs(ucs):
    return "nothing" if ucs is None else "U+%04X" % ucs


def fmt_code(code):
    return "nothing" if code is None else "%04X" % code


def runs(pairs, step_key, step_value):
    """Groups (key, value) pairs into runs whose keys follow each other by
    step_key and whose values by step_value (None follows None)."""
    out = []
    for key, value in pairs:
        if out:
            first, last, v0, v1, n = out[-1]
            follows = value is None and v1 is None or value is not None and v1 is not None \
                and value == step_value(v1)
            if key == step_key(last) and follows:
                out[-1] = (first, key, v0, value, n + 1)
                continue
        out.append((key, key, value, value, 1))
    return out


def next_code(code):
    c = code + 1
    while not (is_lead(c >> 8) and is_trail(c & 0xFF)) and c <= 0xFEFE:
        c += 1
    return c


def span(first, last, fmt):
    return fmt(first) if first == last else "%s-%s" % (fmt(first), fmt(last))


def render_report(table, python):
    read_diffs, write_diffs, _ = python
    lines = [
        "CP950: the table from ICU's windows-950, and where Python's cp950 differs.",
        "Generated by %s; do not edit." % NAME,
        "Over every two-byte code (lead byte 81-FE, trail byte 40-7E or A1-FE) and",
        "every code point U+0080-U+FFFF but the surrogates.",
        "",
        "Rows",
        "  two-way          %5d" % len(table.two_way),
        "  one-way (read)   %5d" % len(table.one_way),
        "  user-defined     %5d  in %d areas:" % (len(table.user_defined), len(USER_DEFINED_AREAS)),
    ]
    for first, last, ucs in USER_DEFINED_AREAS:
        n = len(codes(first, last))
        lines.append("    %04X-%04X  U+%04X-U+%04X" % (first, last, ucs, ucs + n - 1))
    lines += ["", "One-way rows: code, the code point it reads as, the code that is written as"]
    for code, ucs in table.one_way:
        lines.append("  %04X  U+%04X  %04X" % (code, ucs, table.writes[ucs]))
    lines += ["", "Single bytes ICU reads that CP950 here leaves illegal (no character of Big5 text)"]
    for byte, ucs in sorted(table.single.items()):
        lines.append("  %02X    U+%04X" % (byte, ucs))
    lines += ["", "Python's cp950 reads otherwise: codes, ICU's code points, Python's"]
    for first, last, v0, v1, _ in runs([(c, (o, t)) for c, o, t in read_diffs], next_code,
                                       lambda v: tuple(None if x is None else x + 1 for x in v)):
        lines.append("  %-10s  %-14s  %s" % (span(first, last, "%04X".__mod__),
                                            span_values(v0[0], v1[0], fmt_ucs), span_values(v0[1], v1[1], fmt_ucs)))
    lines += ["", "Python's cp950 writes otherwise: code points, ICU's codes, Python's"]
    for first, last, v0, v1, _ in runs([(u, (o, t)) for u, o, t in write_diffs], lambda u: u + 1,
                                       lambda v: tuple(None if x is None else next_code(x) for x in v)):
        lines.append("  %-14s  %-10s  %s" % (span(first, last, "U+%04X".__mod__),
                                            span_values(v0[0], v1[0], fmt_code), span_values(v0[1], v1[1], fmt_code)))
    return "\n".join(lines) + "\n"


def span_values(first, last, fmt):
    return fmt(first) if first == last or first is None else "%s-%s" % (fmt(first), fmt(last))


HEADER = "// Generated by %s from ICU's windows-950; do not edit.\n" % NAME


def render_two_way(table):
    return HEADER + "// Two-way rows outside the user-defined areas: {code point, code}, by code point.\n" + \
        "".join("{0x%04X, 0x%04X},\n" % row for row in table.two_way)


def render_one_way(table):
    return HEADER + "// One-way rows, read only: {code, code point}, by code.\n" + \
        "".join("{0x%04X, 0x%04X},\n" % row for row in table.one_way)


def render_user_defined():
    return HEADER + "// The user-defined areas: {first code, last code, first code point}; the\n" + \
        "// codes of an area map in code order to consecutive code points.\n" + \
        "".join("{0x%04X, 0x%04X, 0x%04X},\n" % area for area in USER_DEFINED_AREAS)


def generate(reference=None, python=None):
    """Returns (files, problems): files maps each file name to its text, and
    is None when the table is refused."""
    table = Table(*survey(reference or icu_source()))
    python = python_differences(table, survey(python or python_source()))
    problems = check_table(table) + python[2]
    if problems:
        return None, problems
    return {
        TWO_WAY_FILE: render_two_way(table),
        ONE_WAY_FILE: render_one_way(table),
        USER_DEFINED_FILE: render_user_defined(),
        REPORT_FILE: render_report(table, python),
    }, problems


def main(argv=None, reference=None, python=None):
    parser = argparse.ArgumentParser(description="Generate the CP950 table from ICU's windows-950.")
    parser.add_argument("--check", action="store_true", help="verify that the files are what would be written")
    parser.add_argument("--dir", default=HERE, help="directory of the files to write or check")
    args = parser.parse_args(argv)

    if reference is None and not icu_windows950.available():
        print("gen_cp950_table: ICU's windows-950 is not available (libicu-dev); nothing done", file=sys.stderr)
        return SKIP
    files, problems = generate(reference, python)
    if files is None:
        return generated_files.refuse("gen_cp950_table", problems)
    return generated_files.write_or_check("gen_cp950_table", args.dir, files, args.check)


if __name__ == "__main__":
    sys.exit(main())
