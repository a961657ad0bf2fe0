#!/usr/bin/env python3
"""Every two-byte row of the C library's BIG5-HKSCS charmap (the four
composed rows included) through each front door: read, it gives its code
points; its code points (or pair), written, give its code. Exit 77 (skipped)
where the charmap is not installed.

Usage: hkscs_front_doors_test.py --big5conv PATH
"""

import argparse
import gzip
import os
import re
import subprocess
import sys

CHARMAP = "/usr/share/i18n/charmaps/BIG5-HKSCS.gz"
ROW = re.compile(r"^%?((?:<U[0-9A-Fa-f]+>)+)\s+/x([0-9a-fA-F]{2})/x([0-9a-fA-F]{2})\s")


def charmap_rows():
    rows = []
    with gzip.open(CHARMAP, "rt", encoding="ascii", errors="replace") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                text = "".join(chr(int(u, 16)) for u in re.findall(r"<U([0-9A-Fa-f]+)>", m.group(1)))
                rows.append((bytes([int(m.group(2), 16), int(m.group(3), 16)]), text))
    return rows


def texts(rows):
    """The rows one a line, as Big5-HKSCS and as UTF-8."""
    return b"".join(code + b"\n" for code, _ in rows), "".join(text + "\n" for _, text in rows).encode()


def run(cmd, data):
    r = subprocess.run(cmd, input=data, capture_output=True, check=False)
    if r.returncode != 0:
        sys.exit("%s: exit %d: %s" % (" ".join(cmd), r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def first_difference(what, got, want, lines):
    """None, or the first line that differs."""
    if got == want:
        return None
    g, w = got.split(b"\n"), want.split(b"\n")
    for i, (a, b) in enumerate(zip(g, w)):
        if a != b:
            return "%s: row %s gives %r, not %r" % (what, lines[i][0].hex().upper(), a, b)
    return "%s: %d lines, not %d" % (what, len(g), len(w))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--big5conv", required=True)
    args = ap.parse_args()
    if not os.path.exists(CHARMAP):
        print("skipped: %s is not installed (Debian: locales)" % CHARMAP)
        return 77
    rows = charmap_rows()
    hkscs, utf8 = texts(rows)
    # Many times over, so that -j cuts the text into parts.
    many = 40
    checks = [
        ("big5conv reads", run([args.big5conv, "-f", "BIG5-HKSCS", "-t", "UTF-8"], hkscs), utf8),
        ("big5conv writes", run([args.big5conv, "-f", "UTF-8", "-t", "BIG5HKSCS"], utf8), hkscs),
        ("big5conv -j 4 reads", run([args.big5conv, "-j", "4", "-f", "big5-hkscs:2008", "-t", "UTF-8"], hkscs * many),
         utf8 * many),
        ("big5conv -j 4 writes", run([args.big5conv, "-j", "4", "-f", "UTF-8", "-t", "BIG5-HKSCS"], utf8 * many),
         hkscs * many),
    ]
    failures = [f for f in (first_difference(w, g, e, rows * many) for w, g, e in checks) if f]
    for f in failures:
        print(f)
    print("%d rows (%d composed), %d ways, %d failed" % (len(rows), sum(len(t) > 1 for _, t in rows), len(checks),
                                                         len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
