#!/usr/bin/env python3
"""The transliteration table generator: how it finds variants among other Big5
mappings, how it reads CLDR's transform rules, how it derives substitutes and
chooses among several variants, the rules it refuses to break, and its
--check mode."""

import importlib.util
import os
import sys
import tempfile
import types
import unittest

sys.dont_write_bytecode = True   # nothing written into the source tree
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_spec = importlib.util.spec_from_file_location(
    "gen_translit_table", os.path.join(ROOT, "translit", "gen_translit_table.py"))
gen = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(gen)
data_module = gen.translit_data

# The machine's data, read once.
DATA = gen.Data.load()


def source(mapping):
    """A Big5 mapping that decodes the codes given and nothing else."""
    return lambda code: [mapping[code]] if code in mapping else None


# A small Big5 table: two symbol codes of row A1 and three codes of row C6.
SMALL = gen.Big5({0x2022: 0xA145, 0x223C: 0xA1E3,
                  0x30FE: 0xC6A1, 0x309D: 0xC6A2, 0x2460: 0xC6A3})


def committed_big5():
    rows, problems = gen.read_big5_table()
    assert problems == [], problems
    return gen.Big5(rows)


def text(values):
    return "".join(map(chr, values))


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


class TransformRules(unittest.TestCase):
    """Only what applies to one character alone is read from a transform."""

    def rules(self, rule_text):
        return {chr(k): text(v) for k, v in
                data_module.forward_single_character_rules(rule_text).items()}

    def test_cases(self):
        cases = [
            ("plain, both ways", "发↔發;", {"发": "發"}),
            ("forward only", "馀→餘;", {"馀": "餘"}),
            ("backward only is not read", "余←餘;", {}),
            ("the first rule for a character wins", "姜↔姜;\n姜←薑;\n姜→薑;", {"姜": "姜"}),
            ("a context is not read", "$SCDigit { 余 → 餘;", {}),
            ("several characters are not read", "什么↔甚麼;", {}),
            ("a set is not read", "[[:Latin:][0-9]] { [:Mn:]+ → ;", {}),
            ("filters and variables are not read", ":: NFD() ;\n$x = [a] ;", {}),
            ("quoted target", "© → '(C)' ; # copyright", {"©": "(C)"}),
            ("escaped quote", "ŉ → \\'n ;", {"ŉ": "'n"}),
            ("escaped source", "\\u00A0 → ' ' ;", {"\u00a0": " "}),
            ("escaped operator as source", "\\← → '<-' ;", {"←": "<-"}),
            ("two quotes are one quote", "x → '' ; y → 'a''b' ;", {"x": "'", "y": "a'b"}),
            ("a comment is not a rule", "# 发↔發;", {}),
        ]
        for what, rule_text, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.rules(rule_text), expected)

    def test_the_machine_transforms_give_known_rules(self):
        st = DATA.cldr.simplified_traditional
        la = DATA.cldr.latin_ascii
        self.assertEqual(st[ord("发")], [ord("發")])
        self.assertEqual(la[ord("ŋ")], [ord("n")])
        # 余 after a digit is 餘, a rule with a context: alone it stays 余.
        self.assertEqual(st[ord("余")], [ord("余")])


class Substitutes(unittest.TestCase):
    """The substitute each kind derives, from the machine's data and Big5 as
    committed."""

    @classmethod
    def setUpClass(cls):
        cls.builder = gen.Builder(committed_big5(), {}, DATA)

    def resolve(self, cp):
        got = self.builder.resolve(cp)
        return None if got is None else (got[0], text(got[1]))

    def test_cases(self):
        cases = [
            (0x00E9, ("decomposition", "e")),          # accent dropped
            (0x01C4, ("decomposition", "DZ")),         # caron dropped from a digraph
            (0x00BD, ("decomposition", "1/2")),        # its fraction slash is a symbol row
            (0x2011, ("decomposition", "-")),          # to U+2010, itself a symbol row
            (0x04D0, ("decomposition", "\u0430")),     # A with breve; capital A to small a
            (0x2F00, ("decomposition", "一")),          # Kangxi radical one
            (0xFF61, ("decomposition", "。")),          # half-width to the Big5 full stop
            (0x00F8, ("latin-ascii", "o")),            # o with stroke, as CLDR has it
            (0x014B, ("latin-ascii", "n")),            # eng
            (0x1D00, ("latin-ascii", "A")),            # small capital A
            (0x0492, ("letter", "\u0433")),            # ghe with stroke to small ghe
            (0x0410, ("case", "\u0430")),              # a Cyrillic capital Big5 lacks
            (0x03C2, ("case", "\u03c3")),              # final sigma
            (0x2554, ("box", "\u250c")),               # double to light
            (0x2574, ("box", "\u2500")),               # a half line to the whole line
            (0x226E, ("negation", "!<")),              # not less-than
            (0x21CD, ("negation", "!<=")),             # its arrow is a symbol row
            (0x2400, ("control-picture", "NUL")),
            (0x2407, ("control-picture", "BEL")),      # by the control's Unicode 1.0 name
            (0x2409, ("control-picture", "HT")),       # the abbreviation of the name pictured
            (0x2EE9, ("radical", "黃")),               # to 黄, then its semantic variant
            (0x0301, ("mark", "")),
            (0x20DD, ("mark", "")),                    # enclosing circle
            (0x0338, ("symbol", "/")),                 # an overlay that negates is kept
            (0x22EF, ("symbol", "…")),                 # a Big5 character over "..."
            (0xFF3B, ("symbol", "〔")),                # a full-width look-alike
            (0x20AC, ("symbol", "EUR")),
            (0x200B, ("format", "")),
            (0x8FD9, ("traditional", "這")),
            (0x7740, ("traditional", "著")),
            (0xF900, ("compatibility", "豈")),
            (0x46E1, ("semantic", "話")),
        ]
        for cp, expected in cases:
            with self.subTest(cp="U+%04X" % cp):
                self.assertFalse(self.builder.big5.converts(cp))
                self.assertEqual(self.resolve(cp), expected)

    def test_no_substitute(self):
        cases = [
            0x2209,   # not an element of: Big5 has no element-of sign to negate
            0x02D8,   # breve: NFKD is a space and a mark
            0xAC00,   # Hangul: its jamo are not in Big5
            0xFDFA,   # an Arabic ligature of 18 letters Big5 lacks
            0x5088,   # an ideograph with no variant that Big5 has
        ]
        for cp in cases:
            with self.subTest(cp="U+%04X" % cp):
                self.assertFalse(self.builder.big5.converts(cp))
                self.assertIsNone(self.resolve(cp))

    def test_a_variant_wins_over_the_decomposition(self):
        builder = gen.Builder(self.builder.big5, {0xFF5E: (0x223C, 0xA1E3, ["x"])}, DATA)
        self.assertEqual(builder.resolve(0xFF5E), ("variant", [0x223C], ""))


class ChoiceAmongSeveralVariants(unittest.TestCase):
    """U+53D1 has the traditional forms U+767C and U+9AEE, both in Big5."""

    def builder(self, cldr_rule=None, frequency=None, rows=None):
        unihan = types.SimpleNamespace(
            get=lambda cp, prop: [0x767C, 0x9AEE] if (cp, prop) == (0x53D1, "kTraditionalVariant") else [],
            frequency=frequency or {})
        cldr = types.SimpleNamespace(simplified_traditional={0x53D1: cldr_rule} if cldr_rule else {},
                                     latin_ascii={})
        big5 = gen.Big5(rows or {0x767C: 0xB56F, 0x9AEE: 0xBEFE})
        return gen.Builder(big5, {}, gen.Data(DATA.ucd, unihan, cldr))

    def test_cases(self):
        cases = [
            ("CLDR's rule", dict(cldr_rule=[0x9AEE]), 0x9AEE, "CLDR's choice"),
            ("CLDR's rule names neither: the most frequent",
             dict(cldr_rule=[0x5F7F], frequency={0x767C: 4, 0x9AEE: 2}), 0x9AEE, "most common"),
            ("no rule: the most frequent", dict(frequency={0x767C: 1, 0x9AEE: 3}), 0x767C,
             "most common"),
            ("no frequency: Big5's level of frequently used characters",
             dict(rows={0x767C: 0xD56F, 0x9AEE: 0xBEFE}), 0x9AEE, "most common"),
            ("the same level: the lower Big5 code", dict(), 0x767C, "most common"),
        ]
        for what, kwargs, expected, rule in cases:
            with self.subTest(what):
                kind, values, note = self.builder(**kwargs).resolve(0x53D1)
                self.assertEqual((kind, values), ("traditional", [expected]))
                self.assertIn(rule, note)
                self.assertIn("U+767C U+9AEE", note)

    def test_the_order_of_preference_among_properties(self):
        # A Z-variant is the same character: it wins over a semantic variant.
        props = {"kZVariant": [0x58EB], "kSemanticVariant": [0x4E16]}
        unihan = types.SimpleNamespace(get=lambda cp, prop: props.get(prop, []) if cp == 0x2000B else [],
                                       frequency={})
        cldr = types.SimpleNamespace(simplified_traditional={}, latin_ascii={})
        builder = gen.Builder(gen.Big5({0x58EB: 0xA468, 0x4E16: 0xA540}), {},
                              gen.Data(DATA.ucd, unihan, cldr))
        self.assertEqual(builder.resolve(0x2000B), ("z-variant", [0x58EB], ""))

    def test_a_variant_that_does_not_convert_is_not_taken(self):
        builder = self.builder(rows={0x9AEE: 0xBEFE})
        self.assertEqual(builder.resolve(0x53D1), ("traditional", [0x9AEE], ""))


class Verify(unittest.TestCase):
    GOOD = [(0x00E9, "decomposition", [0x65], ""), (0x200B, "format", [], ""),
            (0x0301, "mark", [], ""), (0x2027, "variant", [0x2022], "")]

    def problems(self, entries):
        return gen.verify(sorted(entries), SMALL, DATA)

    def test_good_entries_pass(self):
        self.assertEqual(self.problems(self.GOOD), [])

    def test_refusals(self):
        cases = [
            ("key converts", [(0x2022, "symbol", [0x2A], "")], "converts without a substitute"),
            ("ASCII key", [(0x41, "symbol", [0x61], "")], "converts without a substitute"),
            ("too long", [(0x00E9, "symbol", [0x65] * 9, "")], "9 values, more than 8"),
            ("value lacks Big5", [(0x00E9, "symbol", [0x00E8], "")], "value U+00E8 does not convert"),
            ("empty but not a format character or mark", [(0x00E9, "symbol", [], "")],
             "empty substitute"),
            ("listed format character with values", [(0x200B, "format", [0x20], "")], "with values"),
            ("a letter written as nothing as a mark", [(0x00E9, "mark", [], "")],
             "not a combining mark"),
            ("unknown kind", [(0x00E9, "guess", [0x65], "")], "unknown kind"),
            ("key twice", [(0x00E9, "symbol", [0x65], ""), (0x00E9, "symbol", [0x45], "")],
             "not strictly ascending"),
        ]
        for what, entries, expected in cases:
            with self.subTest(what):
                problems = self.problems(entries)
                self.assertTrue(any(expected in p for p in problems), problems)


class OtherVariants(unittest.TestCase):
    """Rows for code points our Big5 has and another variant lacks: that
    variant's character at the same code, else a substitute it has."""

    # A variant with a character of its own at A145 and none at C6A1-C6A3.
    OTHER = gen.Big5({0x2027: 0xA145, 0x223C: 0xA1E3}, "OTHER")

    def test_cases(self):
        entries = {cp: (kind, values) for cp, kind, values, _ in
                   gen.build_for_targets(SMALL, [self.OTHER], DATA)}
        cases = [
            ("the character at the same code", 0x2022, ("same-code", [0x2027])),
            ("the variant has it", 0x223C, None),
            ("no character at the code: the decomposition", 0x2460, ("decomposition", [0x31])),
            ("no character and no substitute", 0x30FE, None),
        ]
        for what, cp, expected in cases:
            with self.subTest(what):
                self.assertEqual(entries.get(cp), expected)

    def test_refusals(self):
        cases = [
            ("every variant has the key", [(0x223C, "symbol", [0x7E], "")], "converts without a substitute"),
            ("a value the lacking variant lacks", [(0x2022, "same-code", [0x2022], "")],
             "value U+2022 does not convert in OTHER"),
            ("same-code for a key Big5 lacks", [(0x2027, "same-code", [0x2022], "")], "a same-code row"),
        ]
        for what, entries, expected in cases:
            with self.subTest(what):
                problems = gen.verify(entries, SMALL, DATA, [self.OTHER])
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_the_committed_table_gives_cp950_its_nine(self):
        rows, _ = gen.read_big5_table()
        targets, problems = gen.read_targets()
        self.assertEqual(problems, [])
        same = {cp: values[0] for cp, kind, values, _ in
                gen.build_for_targets(gen.Big5(rows), targets, DATA) if kind == "same-code"}
        self.assertEqual(same, {0x00A2: 0xFFE0, 0x00A3: 0xFFE1, 0x00A5: 0xFFE5, 0x2022: 0x2027,
                                0x203E: 0x00AF, 0x223C: 0xFF5E, 0x2609: 0x2299, 0x2641: 0x2295,
                                0xFF64: 0xFE51})


class Generate(unittest.TestCase):
    def test_refuses_when_the_big5_table_cannot_be_read(self):
        text_, _, _, problems = gen.generate(big5_path=os.path.join(ROOT, "no-such-table.inc"),
                                             sources=[], data=DATA)
        self.assertIsNone(text_)
        self.assertTrue(any("cannot read" in p for p in problems))

    def test_refuses_when_the_unicode_data_cannot_be_read(self):
        with tempfile.TemporaryDirectory() as tmp:
            with self.assertRaises(data_module.DataError) as caught:
                data_module.UCD(tmp)
            self.assertIn("cannot read", str(caught.exception))
            with self.assertRaises(data_module.DataError):
                data_module.CLDR(tmp)

    def test_the_header_names_the_data_versions(self):
        with open(gen.DEFAULT_OUTPUT, encoding="ascii") as f:
            header = f.read(2000)
        for name in ("Unicode %s" % DATA.ucd.version, "Unihan %s" % DATA.unihan.version,
                     "CLDR %s" % DATA.cldr.version):
            self.assertIn(name, header)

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
