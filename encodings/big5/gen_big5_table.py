#!/usr/bin/env python3
"""Generates the rows of the Big5 mapping table,
encodings/big5/unicode_big5_tab.inc (unicode_big5_tab, code point -> Big5
code, sorted by code point). A Big5 code is lead byte * 256 + trail byte.
Which Big5 codes it holds, how many rows each area has, and the rows on which
the usual Big5 mappings differ are fixed below; the individual code points of
the remaining rows come from Python's own "big5" codec, decoded one two-byte
code at a time. The codec has nothing for F9D6-F9DC; those seven rows are
fixed below in full.

The generator refuses to write a table that breaks any of the fixed rules, and
also refuses when the codec disagrees with a row fixed here: such a codec is
another Big5 variant, and its other rows cannot be trusted either.

Reading Big5 uses the same rows turned around, which the compiler builds
into the reading index (big5_ucs_index.cpp). The rules make the table
one-to-one (no Big5 code is reached from two code points, and every row is
one code point to one code), so there is exactly one code point per Big5
code and no choice to make: every code converts back to the code point it
came from, and both round trips give back what they started with. Big5 has
two codes for each of U+5140 and U+55C0; the second ones, C94A and DDFC, are
the compatibility ideographs U+FA0C and U+FA0D in both directions, as Python's
codec reads them too, so they keep their own bytes through a round trip.

Usage:
  gen_big5_table.py            write the file into encodings/big5/
  gen_big5_table.py --check    exit 1 unless the committed file is exactly
                               what would be written
  gen_big5_table.py --dir DIR  write (or check) the files in DIR instead
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generated_files  # noqa: E402

FORWARD_FILE = "unicode_big5_tab.inc"

TOTAL_ROWS = 13710

# Big5 codes with a row, each run taken in code order over valid codes only.
PRESENT_RUNS = [
    (0xA140, 0xA159), (0xA15B, 0xA1C2), (0xA1C4, 0xA1C4), (0xA1C6, 0xA1FD),
    (0xA241, 0xA2CB), (0xA2CD, 0xA2CD), (0xA2CF, 0xA3BF),
    (0xA440, 0xC7FC), (0xC940, 0xF9DC),
]

# (first code, last code, rows): every row falls into exactly one area.
AREAS = [
    (0xA140, 0xA3BF, 401),   # symbols
    (0xA440, 0xC67E, 5401),  # frequently used hanzi
    (0xC6A1, 0xC7FC, 249),   # kana, Cyrillic, circled and parenthesised numbers
    (0xC940, 0xF9D5, 7652),  # less frequently used hanzi
    (0xF9D6, 0xF9DC, 7),     # seven further hanzi
]

# Hanzi areas whose codes map to CJK unified ideographs, but for these codes.
HANZI_AREAS = [(0xA440, 0xC67E), (0xC940, 0xF9DC)]
HANZI_EXCEPTIONS = {0xC94A, 0xDDFC}
CJK_UNIFIED = (0x4E00, 0x9FFF)

# Big5 code -> code point, for the symbols on which Big5 mappings differ and
# for the two hanzi that Big5 encodes twice.
TELLING_ROWS = {
    0xA140: 0x3000, 0xA145: 0x2022, 0xA14E: 0xFF64, 0xA1C2: 0x203E,
    0xA1C4: 0xFF3F, 0xA1E3: 0x223C, 0xA1F2: 0x2641, 0xA1F3: 0x2609,
    0xA241: 0xFF0F, 0xA3BF: 0x02CB, 0xA242: 0xFF3C, 0xA244: 0x00A5,
    0xA246: 0x00A2, 0xA247: 0x00A3, 0xA451: 0x5341, 0xA4CA: 0x5345,
    0xA461: 0x5140, 0xC94A: 0xFA0C, 0xDCD1: 0x55C0, 0xDDFC: 0xFA0D,
}

# Areas given in full: (first Big5 code, last Big5 code, first code point);
# consecutive valid codes map to consecutive code points.
FULL_AREA_RUNS = [
    (0xC6A1, 0xC6A1, 0x30FE), (0xC6A2, 0xC6A3, 0x309D), (0xC6A4, 0xC6A4, 0x3005),
    (0xC6A5, 0xC6F7, 0x3041), (0xC6F8, 0xC7B0, 0x30A1), (0xC7B1, 0xC7B2, 0x0414),
    (0xC7B3, 0xC7B3, 0x0401), (0xC7B4, 0xC7BA, 0x0416), (0xC7BB, 0xC7CD, 0x0423),
    (0xC7CE, 0xC7CE, 0x0451), (0xC7CF, 0xC7E8, 0x0436), (0xC7E9, 0xC7F2, 0x2460),
    (0xC7F3, 0xC7FC, 0x2474),
    (0xF9D6, 0xF9D6, 0x7881), (0xF9D7, 0xF9D7, 0x92B9), (0xF9D8, 0xF9D8, 0x88CF),
    (0xF9D9, 0xF9D9, 0x58BB), (0xF9DA, 0xF9DA, 0x6052), (0xF9DB, 0xF9DB, 0x7CA7),
    (0xF9DC, 0xF9DC, 0x5AFA),
]

# Code points that no row may have: characters other Big5 variants map, and
# the Cyrillic capitals Big5 lacks.
FORBIDDEN_CODE_POINTS = sorted(
    [0x20AC, 0x00AF, 0x02CD, 0x2027, 0x2215, 0x2295, 0x2299, 0x2574,
     0xFE51, 0xFE68, 0xFF5E, 0xFFE0, 0xFFE1, 0xFFE3, 0xFFE5]
    + list(range(0x0410, 0x0414)) + list(range(0x041D, 0x0423)))

FIRST_ROW = (0x00A2, 0xA246)
LAST_ROW = (0xFF64, 0xA14E)


def is_valid_code(code):
    lead, trail = code >> 8, code & 0xFF
    return 0xA1 <= lead <= 0xFE and (0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE)


def valid_codes(first, last):
    return [c for c in range(first, last + 1) if is_valid_code(c)]


def present_codes():
    return [c for first, last in PRESENT_RUNS for c in valid_codes(first, last)]


def fixed_rows():
    """Big5 code -> code point for every row fixed here."""
    rows = dict(TELLING_ROWS)
    for first, last, ucs in FULL_AREA_RUNS:
        for offset, code in enumerate(valid_codes(first, last)):
            rows[code] = ucs + offset
    return rows


def python_big5(code):
    """The code point Python's big5 codec gives a two-byte code, or None."""
    try:
        text = bytes([code >> 8, code & 0xFF]).decode("big5")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def build_rows(decode=python_big5):
    """Returns (rows, problems): rows as (code point, Big5 code) sorted by
    code point, problems as a list of texts (empty when the source is sound)."""
    fixed = fixed_rows()
    problems = []
    by_code = {}
    for code in present_codes():
        ucs = decode(code)
        if code in fixed:
            if ucs is not None and ucs != fixed[code]:
                problems.append("source maps %04X to U+%04X, the fixed row says U+%04X"
                                % (code, ucs, fixed[code]))
            ucs = fixed[code]
        if ucs is None:
            problems.append("source has no code point for %04X" % code)
            continue
        by_code[code] = ucs
    rows = sorted((ucs, code) for code, ucs in by_code.items())
    return rows, problems


def check_rows(rows):
    """Every rule the table must keep; returns the broken ones as texts."""
    problems = []
    if len(rows) != TOTAL_ROWS:
        problems.append("%d rows, not %d" % (len(rows), TOTAL_ROWS))
    for (prev, _), (cur, _) in zip(rows, rows[1:]):
        if cur <= prev:
            problems.append("not strictly sorted at U+%04X after U+%04X" % (cur, prev))
    for ucs, code in rows:
        if ucs < 0x80:
            problems.append("row below 0x80: U+%04X" % ucs)
        if not is_valid_code(code) or not 0xA140 <= code <= 0xF9DC:
            problems.append("U+%04X maps to %04X, not a code from A140 to F9DC" % (ucs, code))
    if rows and rows[0] != FIRST_ROW:
        problems.append("first row is U+%04X -> %04X" % rows[0])
    if rows and rows[-1] != LAST_ROW:
        problems.append("last row is U+%04X -> %04X" % rows[-1])

    codes = [code for _, code in rows]
    if len(set(codes)) != len(codes):
        seen = set()
        for code in codes:
            if code in seen:
                problems.append("not one-to-one: %04X appears twice" % code)
            seen.add(code)
    expected = set(present_codes())
    for code in sorted(expected - set(codes)):
        problems.append("missing code %04X" % code)
    for code in sorted(set(codes) - expected):
        problems.append("code %04X outside the runs present" % code)

    for first, last, count in AREAS:
        n = sum(1 for code in codes if first <= code <= last)
        if n != count:
            problems.append("area %04X-%04X has %d rows, not %d" % (first, last, n, count))

    ucs_of = {code: ucs for ucs, code in rows}
    for code, ucs in sorted(fixed_rows().items()):
        if ucs_of.get(code) != ucs:
            problems.append("fixed row %04X -> U+%04X is not in the table" % (code, ucs))
    for first, last in HANZI_AREAS:
        for code in valid_codes(first, last):
            ucs = ucs_of.get(code)
            if code not in HANZI_EXCEPTIONS and ucs is not None \
                    and not CJK_UNIFIED[0] <= ucs <= CJK_UNIFIED[1]:
                problems.append("hanzi %04X maps to U+%04X, not a CJK unified ideograph"
                                % (code, ucs))
    from_codes = {ucs for ucs, _ in rows}
    for ucs in FORBIDDEN_CODE_POINTS:
        if ucs in from_codes:
            problems.append("forbidden code point U+%04X has a row" % ucs)
    return problems


def render(rows):
    lines = [
        "// Generated by encodings/big5/gen_big5_table.py; do not edit.",
        "// The rows of unicode_big5_tab: {code point, Big5 code}, sorted by code point.",
    ]
    lines += ["{0x%04X, 0x%04X}," % row for row in rows]
    return "\n".join(lines) + "\n"


def generate(decode=python_big5):
    """Returns (files, problems): files maps each file name to its text, and
    is None when the table is refused."""
    rows, problems = build_rows(decode)
    problems += check_rows(rows)
    if problems:
        return None, problems
    return {FORWARD_FILE: render(rows)}, problems


def main(argv=None, decode=python_big5):
    parser = argparse.ArgumentParser(description="Generate the rows of the Big5 mapping tables.")
    parser.add_argument("--check", action="store_true",
                        help="verify that the files are what would be written")
    parser.add_argument("--dir", default=HERE, help="directory of the files to write or check")
    args = parser.parse_args(argv)

    files, problems = generate(decode)
    if files is None:
        return generated_files.refuse("gen_big5_table", problems)
    return generated_files.write_or_check("gen_big5_table", args.dir, files, args.check)


if __name__ == "__main__":
    sys.exit(main())
