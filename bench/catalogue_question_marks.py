#!/usr/bin/env python3
"""How many question marks Simplified Chinese text still gets in Big5: the
msgstr strings of the machine's zh_CN message catalogues, converted by
big5conv from UTF-8 without and with --unmappable=translit.

A question mark counts when the output has one that the text had not (Big5's
trail bytes never take the value of "?"). Prints the characters read, the
question marks of each conversion, the share transliteration leaves, and the
characters it still cannot write. Where there are no catalogues, it says so
and exits with 77 (a test's "skipped").

Usage:
  catalogue_question_marks.py [--converter PATH] [--catalogues GLOB] [--max-share S]

  --converter   the big5conv to run (default: the demo build's,
                build/demo/tools/big5conv, which loads the build tree's
                transliteration module)
  --catalogues  the .mo files (default /usr/share/locale/zh_CN/LC_MESSAGES/*.mo)
  --max-share   exit 1 when transliteration leaves more than this share of
                the question marks (0.001 is 0.1%)
"""

import argparse
import collections
import glob
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CONVERTER = os.path.join(ROOT, "build", "demo", "tools", "big5conv")
DEFAULT_CATALOGUES = "/usr/share/locale/zh_CN/LC_MESSAGES/*.mo"
SKIPPED = 77


def msgstrs(path):
    """The translations of a GNU .mo file, each plural form apart; the
    header entry (the empty msgid) left out."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 20:
        raise ValueError("%s: not a message catalogue" % path)
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">" if magic == 0xDE120495 else None
    if order is None:
        raise ValueError("%s: not a message catalogue" % path)
    count, ids_at, strs_at = struct.unpack(order + "III", data[8:20])
    for i in range(count):
        id_len, id_off = struct.unpack(order + "II", data[ids_at + 8 * i:ids_at + 8 * i + 8])
        str_len, str_off = struct.unpack(order + "II", data[strs_at + 8 * i:strs_at + 8 * i + 8])
        if id_len == 0:
            continue
        for form in data[str_off:str_off + str_len].split(b"\0"):
            yield form.decode("utf-8", "replace")


def convert(converter, path, translit):
    args = [converter, "-f", "UTF-8", "-s", "--unmappable=" + ("translit" if translit else "replace"), path]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), done.returncode,
                                                   done.stderr.decode(errors="replace").strip()))
    return done.stdout


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--converter", default=DEFAULT_CONVERTER)
    parser.add_argument("--catalogues", default=DEFAULT_CATALOGUES)
    parser.add_argument("--max-share", type=float)
    args = parser.parse_args(argv)

    paths = sorted(glob.glob(args.catalogues))
    if not paths:
        print("no message catalogues at %s: nothing measured" % args.catalogues)
        return SKIPPED
    text = "\n".join(s for p in paths for s in msgstrs(p)) + "\n"
    literal = text.count("?")
    with tempfile.TemporaryDirectory() as tmp:
        whole = os.path.join(tmp, "catalogues.txt")
        with open(whole, "w", encoding="utf-8") as f:
            f.write(text)
        before = convert(args.converter, whole, False).count(b"?") - literal
        after = convert(args.converter, whole, True).count(b"?") - literal
        # Each distinct character on a line of its own: those still "?".
        distinct = sorted(set(text) - {"\n", "?"})
        one_each = os.path.join(tmp, "distinct.txt")
        with open(one_each, "w", encoding="utf-8") as f:
            f.write("\n".join(distinct) + "\n")
        lines = convert(args.converter, one_each, True).split(b"\n")
    left = collections.Counter({c: text.count(c) for c, line in zip(distinct, lines) if b"?" in line})

    share = after / before if before else 0.0
    print("catalogues: %d files (%s)" % (len(paths), args.catalogues))
    print("characters: %d" % len(text))
    print('question marks without transliteration: %d' % before)
    print('question marks with --unmappable=translit: %d (%.4f%% of them)' % (after, 100 * share))
    for c, n in left.most_common(20):
        print("  still \"?\": U+%04X x %d" % (ord(c), n))
    if args.max_share is not None and share > args.max_share:
        print("more than %.4f%% left" % (100 * args.max_share))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
