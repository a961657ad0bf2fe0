#!/usr/bin/env python3
"""CP950 through every front door (big5conv -f/-t CP950, iconv -f/-t
CP950-GI through the plug-in, the Python codec cp950-gi) against ICU's
windows-950: every two-byte code ICU reads reads as the same character and
every other is illegal, every code point ICU writes as two bytes is written
as those bytes, the user-defined areas go through the Private Use Area and
back. Transliteration writes only substitutes CP950 has. And every lead
byte with every ASCII byte that forms no character with it: the ASCII byte
stands in the output when illegal input is dropped or replaced. A door that was not built is skipped, saying so; the comparisons
with ICU are skipped, saying so, without it.

  front_doors_test.py [--big5conv PROGRAM] [--gconv DIR] [--python-path DIR]
"""

import argparse
import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "encodings", "big5"))
import gen_cp950_table as table  # noqa: E402
import icu_windows950 as icu  # noqa: E402

DOORS = {}


def big5conv(args, data):
    r = subprocess.run([DOORS["big5conv"]] + args, input=data, capture_output=True)
    return r.returncode, r.stdout


def iconv(args, data):
    env = dict(os.environ, GCONV_PATH=DOORS["gconv"])
    r = subprocess.run(["iconv"] + args, input=data, capture_output=True, env=env)
    return r.returncode, r.stdout


def python_codec(code, data):
    """Runs code in a fresh interpreter with the package, data on its
    standard input as bytes (sys.stdin.buffer), its standard output back."""
    env = dict(os.environ, PYTHONPATH=DOORS["python"], PYTHONDONTWRITEBYTECODE="1")
    r = subprocess.run([sys.executable, "-c", "import sys, big5iconv\n" + code], input=data, capture_output=True,
                       env=env)
    return r.returncode, r.stdout


# Each door as: read CP950 bytes into UTF-8 with illegal input kept apart
# ('strict'), dropped or replaced; write UTF-8 text in CP950.
def readers():
    doors = []
    if "big5conv" in DOORS:
        doors.append(("big5conv", {
            "strict": lambda d: big5conv(["-f", "CP950", "-t", "UTF-8"], d),
            "drop": lambda d: big5conv(["-c", "-f", "CP950", "-t", "UTF-8"], d),
            "replace": lambda d: big5conv(["--illegal=replace", "-f", "CP950", "-t", "UTF-8"], d),
        }, b"?"))
    if "gconv" in DOORS:
        doors.append(("iconv", {
            "strict": lambda d: iconv(["-f", "CP950-GI", "-t", "UTF-8"], d),
            "drop": lambda d: iconv(["-c", "-f", "CP950-GI", "-t", "UTF-8"], d),
        }, None))
    if "python" in DOORS:
        decode = "sys.stdout.buffer.write(sys.stdin.buffer.read().decode('cp950-gi', '%s').encode())"
        doors.append(("cp950-gi", {
            "strict": lambda d: python_codec(decode % "strict", d),
            "drop": lambda d: python_codec(decode % "ignore", d),
            "replace": lambda d: python_codec(decode % "replace", d),
        }, "\ufffd".encode()))
    return doors


def writers():
    doors = []
    if "big5conv" in DOORS:
        doors.append(("big5conv", lambda d: big5conv(["-f", "UTF-8", "-t", "CP950"], d)))
    if "gconv" in DOORS:
        doors.append(("iconv", lambda d: iconv(["-f", "UTF-8", "-t", "CP950-GI"], d)))
    if "python" in DOORS:
        doors.append(("cp950-gi", lambda d: python_codec(
            "sys.stdout.buffer.write(sys.stdin.buffer.read().decode().encode('cp950-gi'))", d)))
    return doors


@unittest.skipUnless(icu.available(), "ICU (libicu-dev) is not installed: CP950 is not compared with windows-950")
class AgainstIcu(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reads, cls.writes, _ = table.survey(table.icu_source())

    def test_every_code_icu_reads_reads_the_same(self):
        # Each code on a line of its own, in one text.
        data = b"".join(table.code_bytes(c) + b"\n" for c in sorted(self.reads))
        expected = "".join(chr(self.reads[c]) + "\n" for c in sorted(self.reads)).encode()
        self.assertEqual(len(self.reads), 19720)
        for name, read, _ in readers():
            with self.subTest(name):
                status, out = read["strict"](data)
                self.assertEqual(status, 0)
                self.assertTrue(out == expected, "%d bytes, not %d" % (len(out), len(expected)))

    def test_every_other_code_is_illegal(self):
        others = [c for c in table.codes() if c not in self.reads]
        self.assertEqual(len(others), 62)
        for name, read, _ in readers():
            for code in others[:4] + others[-4:]:
                with self.subTest(name, code="%04X" % code):
                    status, _ = read["strict"](b"a" + table.code_bytes(code))
                    self.assertNotEqual(status, 0)
            with self.subTest(name, dropped="all"):
                status, out = read["drop"](b"".join(b"a" + table.code_bytes(c) for c in others))
                self.assertEqual(out, b"a" * len(others))

    def test_every_code_point_icu_writes_as_two_bytes_is_written_so(self):
        points = sorted(self.writes)
        self.assertEqual(len(points), 19710)
        data = "".join(chr(u) + "\n" for u in points).encode()
        expected = b"".join(table.code_bytes(self.writes[u]) + b"\n" for u in points)
        for name, write in writers():
            with self.subTest(name):
                status, out = write(data)
                self.assertEqual(status, 0)
                self.assertTrue(out == expected, "%d bytes, not %d" % (len(out), len(expected)))

    def test_user_defined_areas_go_through_the_private_use_area_and_back(self):
        rows = table.user_defined_rows()
        self.assertEqual(len(rows), 6217)
        for code, ucs in rows.items():
            self.assertEqual(self.reads[code], ucs)
        cp950 = b"".join(table.code_bytes(c) for c in sorted(rows))
        text = "".join(chr(rows[c]) for c in sorted(rows)).encode()
        for (name, read, _), (_, write) in zip(readers(), writers()):
            with self.subTest(name):
                self.assertEqual(read["strict"](cp950), (0, text))
                self.assertEqual(write(text), (0, cp950))


class Transliteration(unittest.TestCase):
    """//TRANSLIT writes only substitutes CP950 has. The nine characters our
    BIG5 has and CP950 lacks become CP950's character at the same Big5 code,
    so that they are written as the bytes BIG5 writes (as Python's cp950
    encoder writes them); a substitute of BIG5's that CP950 lacks (‣ to •)
    becomes that character's own substitute; what has none is "?"."""

    CASES = [
        ("¢", b"\xa2\x46"),   # U+FFE0 in CP950
        ("£", b"\xa2\x47"),   # U+FFE1
        ("¥", b"\xa2\x44"),   # U+FFE5
        ("•", b"\xa1\x45"),   # U+2027
        ("‾", b"\xa1\xc2"),   # U+00AF
        ("∼", b"\xa1\xe3"),   # U+FF5E
        ("☉", b"\xa1\xf3"),   # U+2299
        ("♁", b"\xa1\xf2"),   # U+2295
        ("､", b"\xa1\x4e"),   # U+FE51
        ("‣", b"\xa1\x45"),   # BIG5's substitute •, and its row
        ("・", b"\xa1\x45"),
        ("〜", b"\xa1\xe3"),   # wave dash: ∼, and its row
        ("①", b"1"),           # CP950's C7E9 is user-defined
        ("é", b"e"),
        ("€", b"\xa3\xe1"),   # CP950's own
        ("あ", b"?"),           # no substitute CP950 has
    ]

    def test_each_character_through_every_front_door(self):
        text = "".join(c for c, _ in self.CASES).encode()
        expected = b"".join(w for _, w in self.CASES)
        doors = []
        if "big5conv" in DOORS:
            doors.append(("big5conv", lambda d: big5conv(["-s", "-f", "UTF-8", "-t", "CP950//TRANSLIT"], d)))
        if "gconv" in DOORS:
            doors.append(("iconv", lambda d: iconv(["-f", "UTF-8", "-t", "CP950-GI//TRANSLIT"], d)))
        if "python" in DOORS:
            doors.append(("cp950-gi", lambda d: python_codec(
                "import codecs\nenc = codecs.getincrementalencoder('cp950-gi')(translit=True)\n"
                "sys.stdout.buffer.write(enc.encode(sys.stdin.buffer.read().decode(), final=True))", d)))
        for name, write in doors:
            with self.subTest(name):
                got = write(text)[1]
                if got != expected:
                    # One character at a time, so that the failure names it.
                    for c, want in self.CASES:
                        self.assertEqual((c, write(c.encode())[1]), (c, want))
                self.assertEqual(got, expected)


class LeadBeforeAscii(unittest.TestCase):
    """CP950 has a character for every code with a trail byte 40-7E; every
    lead byte with any other ASCII byte is one illegal byte and the ASCII
    byte."""

    def test_the_ascii_byte_appears_under_drop_and_replace(self):
        pairs = [(lead, second) for lead in range(0x81, 0xFF) for second in range(0x80)
                 if not 0x40 <= second <= 0x7E]
        data = b"".join(bytes([lead, second]) for lead, second in pairs)
        for name, read, replacement in readers():
            with self.subTest(name, handling="drop"):
                self.assertEqual(read["drop"](data)[1], bytes(second for _, second in pairs))
            if replacement is not None:
                with self.subTest(name, handling="replace"):
                    self.assertEqual(read["replace"](data)[1],
                                     b"".join(replacement + bytes([second]) for _, second in pairs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--big5conv", default="")
    parser.add_argument("--gconv", default="")
    parser.add_argument("--python-path", default="")
    args, rest = parser.parse_known_args()
    for door, value in (("big5conv", args.big5conv), ("gconv", args.gconv), ("python", args.python_path)):
        if value:
            DOORS[door] = value
        else:
            print("front_doors_test: %s was not built, and is not tested" % door, file=sys.stderr)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
