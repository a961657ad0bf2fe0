#!/usr/bin/env python3
"""The table generator refuses tables that break the table's rules, writes
rows that turn around into one code point per Big5 code (what the reading
index is built from), and its --check mode tells a changed file from the
generated one."""

import importlib.util
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_spec = importlib.util.spec_from_file_location(
    "gen_big5_table", os.path.join(ROOT, "encodings", "big5", "gen_big5_table.py"))
gen = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(gen)

GOOD_ROWS, GOOD_PROBLEMS = gen.build_rows()


def replace_row(rows, ucs, new_row):
    return sorted([r for r in rows if r[0] != ucs] + [new_row])


def swap_first_two(rows):
    return [rows[1], rows[0]] + rows[2:]


def drop_code(rows, code):
    return [r for r in rows if r[1] != code]


# (what is broken, mutation of the good rows, text the refusal must contain)
MUTATIONS = [
    ("row count", lambda r: drop_code(r, 0xA440), "13709 rows, not 13710"),
    ("area count", lambda r: drop_code(r, 0xA440), "area A440-C67E has 5400 rows"),
    ("run present", lambda r: drop_code(r, 0xC7FC), "missing code C7FC"),
    ("run absent", lambda r: sorted(r + [(0x2574, 0xA15A)]), "code A15A outside the runs"),
    ("forbidden code point", lambda r: sorted(r + [(0x2574, 0xA15A)]),
     "forbidden code point U+2574"),
    ("nothing from F9DD up", lambda r: sorted(r + [(0x2550, 0xF9F9)]), "code F9F9 outside"),
    ("sorted", swap_first_two, "not strictly sorted"),
    ("no row below 0x80", lambda r: sorted(r + [(0x41, 0xA3C0)]), "row below 0x80: U+0041"),
    ("one-to-one", lambda r: replace_row(r, 0xFA0C, (0xFA0C, 0xA461)),
     "not one-to-one: A461 appears twice"),
    ("telling row", lambda r: replace_row(r, 0x2022, (0x2027, 0xA145)),
     "fixed row A145 -> U+2022 is not in the table"),
    ("area in full", lambda r: replace_row(r, 0x0401, (0x0410, 0xC7B3)),
     "fixed row C7B3 -> U+0401"),
    ("valid code", lambda r: replace_row(r, 0x4E00, (0x4E00, 0xA47F)),
     "maps to A47F, not a code from A140 to F9DC"),
    ("hanzi are ideographs", lambda r: replace_row(r, 0x4E00, (0xF900, 0xA440)),
     "hanzi A440 maps to U+F900"),
    ("first row", lambda r: r[1:], "first row is U+00A3"),
    ("last row", lambda r: r[:-1], "last row is U+FF5D"),
]


class GeneratorRules(unittest.TestCase):
    def test_python_codec_gives_a_sound_table(self):
        self.assertEqual(GOOD_PROBLEMS, [])
        self.assertEqual(gen.check_rows(GOOD_ROWS), [])

    def test_each_broken_rule_is_reported(self):
        for name, mutate, expected in MUTATIONS:
            with self.subTest(name):
                problems = gen.check_rows(mutate(list(GOOD_ROWS)))
                self.assertTrue(any(expected in p for p in problems),
                                "%r not among %r" % (expected, problems[:10]))


def codec_with(overrides):
    def decode(code):
        return overrides[code] if code in overrides else gen.python_big5(code)
    return decode


class GeneratorRefusal(unittest.TestCase):
    def run_main(self, decode, *args):
        with tempfile.TemporaryDirectory() as tmp:
            rc = gen.main(["--dir", tmp, *args], decode=decode)
            return rc, sorted(os.listdir(tmp))

    def test_source_that_breaks_a_rule_writes_nothing(self):
        cases = [
            ("disagrees with a telling row", {0xC94A: 0x5140}),
            ("lacks a code of the runs", {0xA440: None}),
            ("maps a hanzi elsewhere", {0xB0A1: 0x00AF}),
        ]
        for name, overrides in cases:
            with self.subTest(name):
                self.assertEqual(self.run_main(codec_with(overrides)), (2, []))

    def test_sound_source_writes_the_table(self):
        self.assertEqual(self.run_main(gen.python_big5), (0, [gen.FORWARD_FILE]))


def parse_rows(text):
    rows = []
    for line in text.splitlines():
        if line.startswith("{"):
            a, b = line.strip("{},").split(", ")
            rows.append((int(a, 16), int(b, 16)))
    return rows


class TurnedAround(unittest.TestCase):
    def test_each_big5_code_has_one_row(self):
        files, problems = gen.generate()
        self.assertEqual(problems, [])
        forward = parse_rows(files[gen.FORWARD_FILE])
        self.assertEqual(len(forward), gen.TOTAL_ROWS)
        self.assertEqual([ucs for ucs, _ in forward], sorted({ucs for ucs, _ in forward}), "sorted by code point")
        reverse = {code: ucs for ucs, code in forward}
        self.assertEqual(len(reverse), gen.TOTAL_ROWS, "no Big5 code in two rows")
        self.assertEqual(reverse[0xC94A], 0xFA0C)
        self.assertEqual(reverse[0xA461], 0x5140)


class GeneratorCheck(unittest.TestCase):
    def test_check_accepts_only_the_generated_bytes(self):
        files, problems = gen.generate()
        self.assertEqual(problems, [])
        forward = files[gen.FORWARD_FILE]
        cases = [
            ("identical", forward, 0),
            ("one row changed", forward.replace("{0x4E00, 0xA440},", "{0x4E00, 0xA441},"), 1),
            ("CRLF line ends", forward.replace("\n", "\r\n"), 1),
            ("trailing newline lost", forward[:-1], 1),
        ]
        for name, text, rc in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                with open(os.path.join(tmp, gen.FORWARD_FILE), "w", encoding="ascii", newline="") as f:
                    f.write(text)
                self.assertEqual(gen.main(["--check", "--dir", tmp]), rc)

    def test_check_fails_on_an_empty_directory(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assertEqual(gen.main(["--check", "--dir", tmp]), 1)


if __name__ == "__main__":
    unittest.main()
