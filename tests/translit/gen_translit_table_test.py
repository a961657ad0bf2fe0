#!/usr/bin/env python3
"""The transliteration table generator: how it finds variants among other Big5
mappings, how it derives substitutes, the rules it refuses to break, and its
--check mode."""

import importlib.util
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_spec = importlib.util.spec_from_file_location(
    "gen_translit_table", os.path.join(ROOT, "translit", "gen_translit_table.py"))
gen = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(gen)


def source(mapping):
    """A Big5 mapping that decodes the codes given and nothing else."""
    return lambda code: [mapping[code]] if code in mapping else None


# A small Big5 table: two symbol codes of row A1 and three codes of row C6.
SMALL = gen.Big5({0x2022: 0xA145, 0x223C: 0xA1E3,
                  0x30FE: 0xC6A1, 0x309D: 0xC6A2, 0x2460: 0xC6A3})


class VariantPairs(unittest.TestCase):
    def test_a_code_decoded_to_a_code_point_we_lack_makes_a_pair(self):
        other = source({0xA145: 0x2027, 0xA1E3: 0x223C})
        pairs, skipped, problems = gen.variant_pairs(SMALL, [("other", other)])
        self.assertEqual(pairs, {0x2027: (0x2022, 0xA145, ["other"])})
        self.assertEqual((skipped, problems), ([], []))

    def test_sources_that_agree_are_listed_together(self):
        a = source({0xA145: 0x2027})
        pairs, _, problems = gen.variant_pairs(SMALL, [("a", a), ("b", a)])
        self.assertEqual(pairs[0x2027][2], ["a", "b"])
        self.assertEqual(problems, [])

    def test_a_code_point_that_converts_or_several_code_points_make_no_pair(self):
        other = lambda code: {0xA145: [0x41], 0xA1E3: [0x61, 0x300]}.get(code)
        pairs, _, _ = gen.variant_pairs(SMALL, [("other", other)])
        self.assertEqual(pairs, {})

    def test_a_row_laid_out_differently_is_skipped_whole(self):
        # The other mapping moves the circled one from C6A3 to C6A1, so its
        # C6A2 (small roman numeral one) is another character, not a variant
        # of ours; its row A1 is still read.
        other = source({0xC6A1: 0x2460, 0xC6A2: 0x2170, 0xA145: 0x2027})
        pairs, skipped, _ = gen.variant_pairs(SMALL, [("other", other)])
        self.assertEqual(skipped, [("other", 0xC6)])
        self.assertNotIn(0x2170, pairs)
        self.assertIn(0x2027, pairs)

    def test_one_code_point_for_two_of_our_codes_is_refused(self):
        a = source({0xA145: 0x2027})
        b = source({0xA1E3: 0x2027})
        _, _, problems = gen.variant_pairs(SMALL, [("a", a), ("b", b)])
        self.assertEqual(len(problems), 1)
        self.assertIn("U+2027", problems[0])


class DerivedSubstitutes(unittest.TestCase):
    def setUp(self):
        # Big5 as committed, for substitutes that reach into its rows.
        rows, problems = gen.read_big5_table()
        self.assertEqual(problems, [])
        self.builder = gen.Builder(gen.Big5(rows), {})

    def resolve(self, cp):
        got = self.builder.resolve(cp)
        return None if got is None else (got[0], "".join(map(chr, got[1])))

    def test_cases(self):
        cases = [
            (0x00E9, ("decomposition", "e")),          # accent dropped
            (0x01C4, ("decomposition", "DZ")),         # caron dropped from a digraph
            (0x00BD, ("decomposition", "1/2")),        # its fraction slash is a symbol row
            (0x2011, ("decomposition", "-")),          # to U+2010, itself a symbol row
            (0x04D0, ("decomposition", "\u0430")),     # A with breve; capital A to small a
            (0x00F8, ("letter", "o")),                 # o with stroke
            (0x0492, ("letter", "\u0433")),            # ghe with stroke to small ghe
            (0x0410, ("case", "\u0430")),              # a Cyrillic capital Big5 lacks
            (0x03C2, ("case", "\u03c3")),              # final sigma
            (0x2554, ("box", "\u250c")),               # double to light
            (0x2574, ("box", "\u2500")),               # a half line to the whole line
            (0x20AC, ("symbol", "EUR")),
            (0x200B, ("format", "")),
        ]
        for cp, expected in cases:
            with self.subTest(cp="U+%04X" % cp):
                self.assertEqual(self.resolve(cp), expected)

    def test_no_substitute(self):
        cases = [
            0x2209,   # not an element of: the overlay mark negates
            0x226E,   # not less-than
            0x02DC,   # small tilde: NFKD is a space and a mark
            0xAC00,   # Hangul: its jamo are not in Big5
            0xFDFA,   # an Arabic ligature of 18 letters Big5 lacks
        ]
        for cp in cases:
            with self.subTest(cp="U+%04X" % cp):
                self.assertIsNone(self.resolve(cp))

    def test_a_variant_wins_over_the_decomposition(self):
        builder = gen.Builder(self.builder.big5, {0xFF5E: (0x223C, 0xA1E3, ["x"])})
        self.assertEqual(builder.resolve(0xFF5E), ("variant", [0x223C]))


class Verify(unittest.TestCase):
    GOOD = [(0x00E9, "decomposition", [0x65]), (0x200B, "format", []),
            (0x2027, "variant", [0x2022])]

    def problems(self, entries):
        return gen.verify(sorted(entries), SMALL)

    def test_good_entries_pass(self):
        self.assertEqual(self.problems(self.GOOD), [])

    def test_refusals(self):
        cases = [
            ("key converts", [(0x2022, "symbol", [0x2A])], "converts without a substitute"),
            ("ASCII key", [(0x41, "symbol", [0x61])], "converts without a substitute"),
            ("too long", [(0x00E9, "symbol", [0x65] * 9)], "9 values, more than 8"),
            ("value lacks Big5", [(0x00E9, "symbol", [0x00E8])], "value U+00E8 does not convert"),
            ("empty but not a format character", [(0x00E9, "symbol", [])], "empty substitute"),
            ("listed format character with values", [(0x200B, "format", [0x20])], "with values"),
            ("unknown kind", [(0x00E9, "guess", [0x65])], "unknown kind"),
            ("key twice", [(0x00E9, "symbol", [0x65]), (0x00E9, "symbol", [0x45])],
             "not strictly ascending"),
        ]
        for what, entries, text in cases:
            with self.subTest(what):
                problems = self.problems(entries)
                self.assertTrue(any(text in p for p in problems), problems)


class Generate(unittest.TestCase):
    def test_refuses_when_the_big5_table_cannot_be_read(self):
        text, _, _, problems = gen.generate(big5_path=os.path.join(ROOT, "no-such-table.inc"),
                                            sources=[])
        self.assertIsNone(text)
        self.assertTrue(any("cannot read" in p for p in problems))

    def test_check_tells_a_changed_file_from_the_generated_one(self):
        with open(gen.DEFAULT_OUTPUT, encoding="ascii") as f:
            committed = f.read()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "table.inc")
            with open(path, "w", encoding="ascii") as f:
                f.write(committed.replace("{0x20AC, 3, {0x0045, 0x0055, 0x0052}}",
                                          "{0x20AC, 1, {0x0045}}"))
            self.assertEqual(gen.main(["--check", "--output", path]), 1)

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
