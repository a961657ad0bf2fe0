#!/usr/bin/env python3
"""Every two-byte row of the C library's BIG5-HKSCS charmap (the four
composed rows included) through each front door: read, it gives its code
points; its code points (or pair), written, give its code. Exit 77 (skipped)
where the charmap is not installed.

Usage: GCONV_PATH=DIR hkscs_front_doors_test.py --big5conv PATH [--plugin] [--python DIR]

With --plugin, the iconv(3) plug-in BIG5-HKSCS-GI in DIR too, where a pair
split between calls of iconv(3), a letter at the end of a text and a reset
are checked as well. (The C library reads GCONV_PATH once, when the process
first converts.) With --python, the codec big5hkscs-gi of the package
big5iconv in DIR, whole and in pieces.
"""

import argparse
import ctypes
import ctypes.util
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


def no_character_text(rows):
    """Every lead byte 87-FE before every ASCII byte it forms no character
    with, each pair after a '.', and what reading it drops illegal bytes
    to: the ASCII byte kept."""
    codes = {code for code, _ in rows}
    bad, kept = b"", b""
    for lead in range(0x87, 0xFF):
        for ascii in range(0x01, 0x80):
            if bytes([lead, ascii]) not in codes:
                bad += bytes([0x2E, lead, ascii])
                kept += bytes([0x2E, ascii])
    return bad, kept


def texts(rows):
    """The rows one a line, as Big5-HKSCS and as UTF-8."""
    return b"".join(code + b"\n" for code, _ in rows), "".join(text + "\n" for _, text in rows).encode()


def run(cmd, data):
    r = subprocess.run(cmd, input=data, capture_output=True, check=False)
    if r.returncode != 0:
        sys.exit("%s: exit %d: %s" % (" ".join(cmd), r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def iconv_calls(to_code, from_code, pieces, end_text=True):
    """The output of iconv(3) from one call per piece, then the end of the
    text (or a reset without output when end_text is False)."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    size_p, char_pp = ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p)
    libc.iconv.argtypes = [ctypes.c_void_p, char_pp, size_p, char_pp, size_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    cd = libc.iconv_open(to_code, from_code)
    assert cd not in (None, ctypes.c_void_p(-1).value), "iconv_open failed"
    out = b""
    buf = ctypes.create_string_buffer(256)
    for piece in pieces + [None]:
        dst, dst_left = ctypes.c_char_p(ctypes.addressof(buf)), ctypes.c_size_t(256)
        if piece is None:
            if end_text:
                libc.iconv(cd, None, None, ctypes.byref(dst), ctypes.byref(dst_left))
            else:
                libc.iconv(cd, None, None, None, None)
        else:
            src, src_left = ctypes.c_char_p(piece), ctypes.c_size_t(len(piece))
            r = libc.iconv(cd, ctypes.byref(src), ctypes.byref(src_left), ctypes.byref(dst), ctypes.byref(dst_left))
            assert r != ctypes.c_size_t(-1).value and src_left.value == 0, "iconv failed: %d" % ctypes.get_errno()
        out += buf.raw[:256 - dst_left.value]
    libc.iconv_close(cd)
    return out


def plugin_checks(rows):
    """(what, got, want) of the plug-in: every row both ways through
    iconv(1), and pairs cut between calls of iconv(3)."""
    hkscs, utf8 = texts(rows)
    ucs4 = lambda t: t.encode("utf-32-le")
    return [
        ("iconv -f BIG5-HKSCS-GI", run(["iconv", "-f", "BIG5-HKSCS-GI", "-t", "UTF-8"], hkscs), utf8),
        ("iconv -t BIG5-HKSCS-GI", run(["iconv", "-f", "UTF-8", "-t", "BIG5-HKSCS-GI"], utf8), hkscs),
        ("a pair cut between calls", iconv_calls(b"BIG5-HKSCS-GI", b"UTF-32LE", [ucs4("a\u00ca"), ucs4("\u0304b")]),
         b"a\x88\x62b"),
        ("a letter at the end of a call, then another", iconv_calls(b"BIG5-HKSCS-GI", b"UTF-32LE",
                                                                    [ucs4("\u00ea"), ucs4("\u00ea\u030c")]),
         b"\x88\xa7\x88\xa5"),
        ("a letter at the end of the text", iconv_calls(b"BIG5-HKSCS-GI", b"UTF-32LE", [ucs4("x\u00ca")]),
         b"x\x88\x66"),
        ("a letter dropped by a reset", iconv_calls(b"BIG5-HKSCS-GI", b"UTF-32LE", [ucs4("x\u00ca")], False), b"x"),
        ("a pair from UTF-8 cut between calls", iconv_calls(b"BIG5-HKSCS-GI", b"UTF-8", [b"\xc3\x8a", b"\xcc\x84"]),
         b"\x88\x62"),
    ]


def codec_checks(python_dir, rows):
    """(what, got, want) of the codec big5hkscs-gi."""
    sys.path.insert(0, python_dir)
    import codecs
    import big5iconv  # noqa: F401  registers big5hkscs-gi
    hkscs, utf8 = texts(rows)
    text = utf8.decode()

    def in_pieces(coder, parts):
        done = [coder.encode(p) if isinstance(p, str) else coder.decode(p) for p in parts[:-1]]
        last = parts[-1]
        done.append(coder.encode(last, final=True) if isinstance(last, str) else coder.decode(last, final=True))
        return done

    enc = codecs.getincrementalencoder("big5hkscs-gi")()
    dec = codecs.getincrementaldecoder("big5hkscs-gi")()
    return [
        ("big5hkscs-gi decodes", hkscs.decode("big5hkscs-gi").encode(), utf8),
        ("big5hkscs-gi encodes", text.encode("big5hkscs-gi"), hkscs),
        ("big5hkscs-gi encodes a pair cut between pieces",
         b"".join(in_pieces(enc, ["a\u00ca", "\u0304\u00ea", "x\u00ca"])), b"a\x88\x62\x88\xa7x\x88\x66"),
        ("big5hkscs-gi decodes a code cut between pieces",
         "".join(in_pieces(dec, [b"\x88", b"\x62\x87", b"\x45"])).encode(), "\u00ca\u0304\U00027267".encode()),
    ]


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
    ap.add_argument("--plugin", action="store_true")
    ap.add_argument("--python")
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
    if args.plugin:
        checks += plugin_checks(rows)
    if args.python:
        checks += codec_checks(args.python, rows)
    bad, kept = no_character_text(rows)
    checks.append(("big5conv -c keeps the ASCII byte after a lead byte",
                   run([args.big5conv, "-c", "-f", "BIG5-HKSCS", "-t", "UTF-8"], bad), kept))
    if args.plugin:
        checks.append(("iconv -c keeps the ASCII byte after a lead byte",
                       subprocess.run(["iconv", "-c", "-f", "BIG5-HKSCS-GI", "-t", "UTF-8"], input=bad,
                                      capture_output=True, check=False).stdout, kept))
    if args.python:
        checks.append(("big5hkscs-gi, errors='ignore', keeps the ASCII byte after a lead byte",
                       bad.decode("big5hkscs-gi", "ignore").encode(), kept))
    failures = [f for f in (first_difference(w, g, e, rows * many) for w, g, e in checks) if f]
    for f in failures:
        print(f)
    print("%d rows (%d composed), %d ways, %d failed" % (len(rows), sum(len(t) > 1 for _, t in rows), len(checks),
                                                         len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
