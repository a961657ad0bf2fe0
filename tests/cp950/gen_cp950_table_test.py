#!/usr/bin/env python3
"""The CP950 table generator refuses what breaks the table's rules or differs
from Python's cp950 beyond the known differences, and its --check mode tells
a changed file from the generated one. Skipped without ICU."""

import importlib.util
import os
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_spec = importlib.util.spec_from_file_location(
    "gen_cp950_table", os.path.join(ROOT, "encodings", "big5", "gen_cp950_table.py"))
gen = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(gen)


def altered(source, reads=None, writes=None):
    """source with some answers changed: reads maps codes, writes code
    points, to the new answer (None for nothing)."""
    reads, writes = reads or {}, writes or {}
    return gen.Source(lambda c: reads[c] if c in reads else source.read(c),
                      lambda u: writes[u] if u in writes else source.write(u), source.read_byte)


# (what is broken, ICU's answers changed, Python's answers changed, text the
# refusal must contain)
MUTATIONS = [
    ("no euro sign", {0xA3E1: None}, {0x20AC: None}, {}, {}, "telling row A3E1 <-> U+20AC"),
    ("a user-defined code elsewhere", {0xFA41: 0xE005}, {}, {}, {}, "user-defined FA41 reads as U+E005"),
    ("private use outside the areas", {0xA3C0: 0xE400}, {}, {}, {}, "A3C0 outside the user-defined areas"),
    ("written as what reads otherwise", {}, {0x00A2: 0xA246}, {}, {}, "U+00A2 is written as A246"),
    ("a one-way row read only", {}, {0x2550: None}, {}, {}, "one-way A2A4 reads as U+2550, which is not written"),
    ("Python reads otherwise", {}, {}, {0xA440: 0x4E01}, {}, "Python's cp950 reads A440 as U+4E01"),
    ("Python writes otherwise", {}, {}, {}, {0x4E00: 0xA441}, "Python's cp950 writes U+4E00 as A441"),
]


@unittest.skipUnless(gen.icu_windows950.available(), "ICU (libicu-dev) is not installed")
class Generator(unittest.TestCase):
    def test_icu_and_python_give_a_sound_table(self):
        files, problems = gen.generate()
        self.assertEqual(problems, [])
        self.assertIn("  one-way (read)      10", files[gen.REPORT_FILE])

    def test_each_broken_rule_is_reported(self):
        for name, icu_reads, icu_writes, py_reads, py_writes, expected in MUTATIONS:
            with self.subTest(name):
                files, problems = gen.generate(altered(gen.icu_source(), icu_reads, icu_writes),
                                               altered(gen.python_source(), py_reads, py_writes))
                self.assertIsNone(files)
                self.assertTrue(any(expected in p for p in problems), "%r not among %r" % (expected, problems[:10]))

    def test_check_tells_a_changed_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assertEqual(gen.main(["--dir", tmp]), 0)
            self.assertEqual(gen.main(["--check", "--dir", tmp]), 0)
            path = os.path.join(tmp, gen.ONE_WAY_FILE)
            with open(path, "a", encoding="ascii") as f:
                f.write("{0xA2A8, 0x2551},\n")
            self.assertEqual(gen.main(["--check", "--dir", tmp]), 1)
            os.remove(path)
            self.assertEqual(gen.main(["--check", "--dir", tmp]), 1)

    def test_refused_table_writes_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            rc = gen.main(["--dir", tmp], reference=altered(gen.icu_source(), {0xA3E1: None}, {0x20AC: None}))
            self.assertEqual(rc, 2)
            self.assertEqual(os.listdir(tmp), [])


if __name__ == "__main__":
    unittest.main()
