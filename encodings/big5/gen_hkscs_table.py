#!/usr/bin/env python3
"""Generates the Big5-HKSCS:2008 tables from the C library's BIG5-HKSCS
charmap (HKSCS-2008), cross-checked against Python's big5hkscs codec
(HKSCS-2004).

Files written (a Big5 code is lead byte * 256 + trail byte):
  hkscs_ucs_tab.inc    {code, code point}, sorted by code: every two-byte row
                       of the charmap that is one code point
  ucs_hkscs_tab.inc    the same rows turned round, sorted by code point
  hkscs_pairs_tab.inc  {code, base, mark}: the four codes that stand for a
                       letter and a combining mark (the charmap has them as
                       comments, "%<U00CA><U0304> /x88/x62")

The generator refuses a charmap that is not the one described here: the row
counts, the four composed rows, one code point per code and one code per code
point (the table is one-to-one, so both directions are the same rows), lead
bytes 87-FE and Big5's trail bytes. It refuses a Python codec that differs
from the charmap on any code but the 68 that HKSCS-2008 added (877A-87DF),
which the codec lacks; the report lists those, and the codes the codec reads
that the charmap has not.

Usage:
  gen_hkscs_table.py             write the three files into this directory
  gen_hkscs_table.py --check     exit 1 unless the committed files are exactly
                                 what would be written; 77 (skip) when the
                                 charmap is not installed
  gen_hkscs_table.py --report    print how the sources differ, write nothing
  --charmap FILE                 another copy of the charmap (gzip or plain)
  --dir DIR                      write (or check) the files in DIR instead
"""

import argparse
import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generated_files  # noqa: E402

CHARMAP = "/usr/share/i18n/charmaps/BIG5-HKSCS.gz"
SKIP = generated_files.SKIP

SINGLE_ROWS = 18451
BEYOND_BMP_ROWS = 1713
COMPOSED = {0x8862: (0x00CA, 0x0304), 0x8864: (0x00CA, 0x030C),
            0x88A3: (0x00EA, 0x0304), 0x88A5: (0x00EA, 0x030C)}
# HKSCS-2008's additions, which Python's HKSCS-2004 codec reads as nothing.
ADDED_IN_2008 = [c for c in range(0x877A, 0x87E0) if not 0x877F <= c <= 0x87A0]

ROW = re.compile(r"^(%?)((?:<U[0-9A-Fa-f]+>)+)\s+/x([0-9a-fA-F]{2})/x([0-9a-fA-F]{2})\s")


def is_trail(b):
    return 0x40 <= b <= 0x7E or 0xA1 <= b <= 0xFE


def read_charmap(path):
    """Big5 code -> tuple of code points, for every two-byte row (the
    commented composed rows included)."""
    opener = gzip.open if path.endswith(".gz") else open
    rows = {}
    with opener(path, "rt", encoding="ascii", errors="replace") as f:
        for line in f:
            m = ROW.match(line)
            if not m:
                continue
            points = tuple(int(u, 16) for u in re.findall(r"<U([0-9A-Fa-f]+)>", m.group(2)))
            code = int(m.group(3), 16) << 8 | int(m.group(4), 16)
            if (m.group(1) == "%") != (len(points) > 1):
                sys.exit(f"charmap: {code:04X}: a comment row must be a pair, and a pair a comment")
            if code in rows:
                sys.exit(f"charmap: {code:04X} twice")
            rows[code] = points
    return rows


def validate(rows):
    single = {c: p[0] for c, p in rows.items() if len(p) == 1}
    pairs = {c: p for c, p in rows.items() if len(p) > 1}
    problems = []
    if len(single) != SINGLE_ROWS:
        problems.append(f"{len(single)} one-code-point rows, expected {SINGLE_ROWS}")
    if pairs != COMPOSED:
        problems.append(f"composed rows {sorted(pairs)}, expected {sorted(COMPOSED)}")
    if len(set(single.values())) != len(single):
        problems.append("a code point with two codes")
    beyond = sum(1 for p in single.values() if p > 0xFFFF)
    if beyond != BEYOND_BMP_ROWS:
        problems.append(f"{beyond} rows beyond the BMP, expected {BEYOND_BMP_ROWS}")
    for c in rows:
        if not (0x87 <= c >> 8 <= 0xFE and is_trail(c & 0xFF)):
            problems.append(f"{c:04X} is no Big5-HKSCS code")
    if problems:
        sys.exit("charmap refused: " + "; ".join(problems))
    return single


def python_rows():
    """Big5 code -> tuple of code points, as Python's big5hkscs reads it."""
    out = {}
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if not is_trail(trail):
                continue
            try:
                text = bytes([lead, trail]).decode("big5hkscs")
            except UnicodeDecodeError:
                continue
            out[lead << 8 | trail] = tuple(ord(ch) for ch in text)
    return out


def cross_check(rows):
    """Refuses a codec that differs but on the 2008 additions; returns the
    report's lines."""
    py = python_rows()
    differ = sorted(c for c in rows if py.get(c) != rows[c])
    if differ != ADDED_IN_2008 or any(c in py for c in differ):
        sys.exit("Python's big5hkscs differs from the charmap on other codes: " +
                 " ".join(f"{c:04X}" for c in differ if c not in ADDED_IN_2008))
    for code, points in rows.items():
        if code in ADDED_IN_2008:
            continue
        written = "".join(map(chr, points)).encode("big5hkscs")
        if written != bytes([code >> 8, code & 0xFF]):
            sys.exit(f"Python's big5hkscs writes {points} as {written.hex()}, the charmap {code:04X}")
    extra = sorted(c for c in py if c not in rows)
    lines = [f"charmap: {len(rows)} two-byte rows ({len(rows) - len(COMPOSED)} one code point, "
             f"{len(COMPOSED)} composed), {BEYOND_BMP_ROWS} beyond the BMP",
             f"Python's big5hkscs (HKSCS-2004) lacks {len(differ)} codes, HKSCS-2008's additions: "
             "877A-877E, 87A1-87DF"]
    lines.append(f"Python's big5hkscs reads {len(extra)} codes the charmap has not:")
    lines += [f"  {c:04X} -> " + " ".join(f"U+{p:04X}" for p in py[c]) for c in extra]
    return lines


def table_text(header, rows):
    return "".join([f"// Generated by encodings/big5/gen_hkscs_table.py from the C library's\n",
                    f"// BIG5-HKSCS charmap; do not edit.\n// {header}\n"] +
                   ["{" + ", ".join(f"0x{v:04X}" for v in row) + "},\n" for row in rows])


def files(single):
    by_code = sorted(single.items())
    return {
        "hkscs_ucs_tab.inc": table_text("{Big5-HKSCS code, code point}, sorted by code.", by_code),
        "ucs_hkscs_tab.inc": table_text("{code point, Big5-HKSCS code}, sorted by code point.",
                                        sorted((p, c) for c, p in by_code)),
        "hkscs_pairs_tab.inc": table_text("{Big5-HKSCS code, letter, combining mark}: a code for two code points.",
                                          [(c,) + p for c, p in sorted(COMPOSED.items())]),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--report", action="store_true")
    ap.add_argument("--charmap", default=CHARMAP)
    ap.add_argument("--dir", default=HERE)
    args = ap.parse_args()
    if not os.path.exists(args.charmap):
        print(f"{args.charmap} is not installed (Debian: locales); nothing to check against")
        return SKIP if args.check else 1
    rows = read_charmap(args.charmap)
    single = validate(rows)
    report = cross_check(rows)
    if args.report:
        print("\n".join(report))
        return 0
    return generated_files.write_or_check("gen_hkscs_table", args.dir, files(single), args.check)


if __name__ == "__main__":
    sys.exit(main())
