#!/usr/bin/env python3
"""Counts how our BIG5 differs from the Big5 tables of peers on this machine:
every two-byte code (lead 81-FE, trail 40-7E and A1-FE) decoded by our codec
big5-gi, by our cp950-gi, by the C library's BIG5 and BIG5-HKSCS through iconv(3) and by
Python's big5, cp950 and big5hkscs, and prints the README's table of counts: the codes each reads, those
it reads and ours does not, those ours reads and it does not, and those both
read as different characters. --list adds the codes themselves.

Usage:
  big5_variants.py --build DIR           print the table (DIR: a build tree,
                                         for the package big5iconv)
  big5_variants.py --build DIR --list    and every code that differs
  big5_variants.py --build DIR --check README.md
                                         exit 1 unless the README's rows of
                                         the peers are what this machine
                                         gives; 77 (skipped) without the
                                         package or the C library's BIG5
"""

import argparse
import ctypes
import ctypes.util
import os
import sys

PEERS = [("our `CP950` (Windows; from ICU's windows-950)", "cp950-gi"), ("the C library's `BIG5`", "glibc"), ("Python's `big5`", "big5"), ("Python's `cp950` (Windows)", "cp950"),
         ("the C library's `BIG5-HKSCS` (HKSCS-2008)", "glibc-hkscs"),
         ("Python's `big5hkscs` (HKSCS-2004)", "big5hkscs")]
SKIP = 77


def codes():
    for lead in range(0x81, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            yield bytes([lead, trail])


def python_codec(name):
    def decode(b):
        try:
            return b.decode(name)
        except UnicodeDecodeError:
            return None
    return decode


def glibc_big5(code_set=b"BIG5"):
    """A decoder of code_set through the C library's iconv(3), or None."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    size_p = ctypes.POINTER(ctypes.c_size_t)
    char_pp = ctypes.POINTER(ctypes.c_char_p)
    libc.iconv.argtypes = [ctypes.c_void_p, char_pp, size_p, char_pp, size_p]
    libc.iconv.restype = ctypes.c_size_t
    cd = libc.iconv_open(b"UTF-32LE", code_set)
    if cd in (None, ctypes.c_void_p(-1).value):
        return None

    def decode(b):
        src, src_left = ctypes.c_char_p(b), ctypes.c_size_t(len(b))
        buf = ctypes.create_string_buffer(16)
        dst, dst_left = ctypes.c_char_p(ctypes.addressof(buf)), ctypes.c_size_t(16)
        libc.iconv(cd, None, None, None, None)
        failed = libc.iconv(cd, ctypes.byref(src), ctypes.byref(src_left), ctypes.byref(dst), ctypes.byref(dst_left))
        if failed == ctypes.c_size_t(-1).value or src_left.value:
            return None
        return buf.raw[:16 - dst_left.value].decode("utf-32-le")
    return decode


def measure(decoders):
    """{peer: (read, only there, only ours, otherwise, [differing codes])}."""
    table = {b: {k: f(b) for k, f in decoders.items()} for b in codes()}
    result = {"ours": (sum(1 for t in table.values() if t["ours"] is not None), 0, 0, 0, [])}
    for _, key in PEERS:
        there = [b for b, t in table.items() if t[key] is not None and t["ours"] is None]
        ours = [b for b, t in table.items() if t["ours"] is not None and t[key] is None]
        other = [b for b, t in table.items() if None not in (t["ours"], t[key]) and t["ours"] != t[key]]
        read = sum(1 for t in table.values() if t[key] is not None)
        result[key] = (read, len(there), len(ours), len(other), sorted(there + ours + other))
    return result, table


def rows(result):
    out = ["| our BIG5 | {:,} | | | |".format(result["ours"][0])]
    for name, key in PEERS:
        read, there, ours, other, _ = result[key]
        out.append("| {} | {:,} | {} | {} | {} |".format(name, read, there, ours, other))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build tree with python/big5iconv")
    parser.add_argument("--check", metavar="README")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    try:
        import big5iconv  # noqa: F401  registers big5-gi
    except ImportError as e:
        print("skipped: no package big5iconv for this Python in %s (%s)" % (args.build, e))
        return SKIP
    glibc = glibc_big5()
    if glibc is None:
        print("skipped: the C library has no BIG5")
        return SKIP
    glibc_hkscs = glibc_big5(b"BIG5-HKSCS")
    if glibc_hkscs is None:
        print("skipped: the C library has no BIG5-HKSCS")
        return SKIP
    decoders = {"ours": python_codec("big5-gi"), "cp950-gi": python_codec("cp950-gi"), "glibc": glibc, "big5": python_codec("big5"),
                "cp950": python_codec("cp950"), "glibc-hkscs": glibc_hkscs, "big5hkscs": python_codec("big5hkscs")}
    result, table = measure(decoders)
    want = rows(result)
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            lines = f.read().splitlines()
        wrong = [w for w in want if w not in lines]
        for w in wrong:
            print("big5_variants: %s has no row %s" % (args.check, w))
        return 1 if wrong else 0
    print("\n".join(want))
    if args.list:
        for name, key in PEERS:
            print("\n" + name)
            for b in result[key][4]:
                show = [" ".join("U+%04X" % ord(ch) for ch in c) if c else "none" for c in (table[b]["ours"], table[b][key])]
                print("  %s ours %s, there %s" % (b.hex().upper(), show[0], show[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
