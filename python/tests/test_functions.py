"""What the codec API has no words for: transliteration and the restoring of
escapes, through big5iconv.encode() and the incremental encoder."""

import unittest

from support import EXPECT_TRANSLIT, encode_in_pieces, needs_translit, splits

import _big5iconv
import big5iconv


class Transliteration(unittest.TestCase):
    def test_found_where_expected(self):
        if EXPECT_TRANSLIT:
            self.assertTrue(big5iconv.translit_available())

    @needs_translit
    def test_substitutes(self):
        cases = [
            ("naïve café", b"naive cafe"),
            ("～ ‧", b"\xa1\xe3 \xa1E"),   # other Big5 mappings' code points: their bytes
            ("© €", b"(C) EUR"),
            ("한\ufeff", b"??"),           # no substitute: "?"
            ("中文", b"\xa4\xa4\xa4\xe5"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(big5iconv.encode(text, translit=True), expected)
                self.assertEqual(encode_in_pieces(list(text), translit=True), expected)

    @needs_translit
    def test_errors_govern_illegal_characters(self):
        text = "é\ud800"
        with self.assertRaises(UnicodeEncodeError) as caught:
            big5iconv.encode(text, translit=True)
        self.assertEqual(caught.exception.start, 1)
        cases = {
            "ignore": b"e",
            "replace": b"e?",
            "hex": b"eIL--00IL--D8IL--00IL--00",
            "xmlcharrefreplace": b"e&#55296;",
        }
        for errors, expected in cases.items():
            with self.subTest(errors=errors):
                self.assertEqual(big5iconv.encode(text, errors, translit=True), expected)


class RestoringEscapes(unittest.TestCase):
    def test_table(self):
        # (text, restore_hex, bytes)
        cases = [
            ("IL--41X", True, b"AX"),
            ("IL--e9", "illegal", b"\xe9"),
            ("NI--41", "illegal", b"NI--41"),
            ("NI--41", "unmappable", b"A"),
            ("NI--41IL--42", "both", b"AB"),
            ("IL--4G", True, b"IL--4G"),
            ("IIL--41", True, b"IA"),
            ("中IL--A4IL--A4文", True, b"\xa4\xa4\xa4\xa4\xa4\xe5"),
            ("IL-", True, b"IL-"),             # an unfinished escape at the end is text
            ("IL--41", None, b"IL--41"),
        ]
        for text, restore, expected in cases:
            with self.subTest(text=text, restore=restore):
                self.assertEqual(big5iconv.encode(text, restore_hex=restore), expected)

    def test_escape_cut_anywhere(self):
        text = "中IL--A4 NI--41IL-X"
        whole = big5iconv.encode(text, restore_hex=True)
        self.assertEqual(whole, b"\xa4\xa4\xa4 AIL-X")
        for pieces in splits(text):
            with self.subTest(pieces=pieces):
                self.assertEqual(encode_in_pieces(pieces, restore_hex=True), whole)

    def test_with_characters_big5_lacks(self):
        # The start of an escape stays in front of what errors= writes.
        cases = [
            ("IL-é", "replace", b"IL-?"),
            ("IL-é", "hex", b"IL-NI--E9NI--00NI--00NI--00"),
            ("IL-\ufeffIL--41", "replace", b"IL-?A"),
        ]
        for text, errors, expected in cases:
            with self.subTest(text=text, errors=errors):
                self.assertEqual(big5iconv.encode(text, errors, restore_hex=True), expected)
        with self.assertRaises(UnicodeEncodeError) as caught:
            big5iconv.encode("IL--41IL-é", restore_hex=True)
        self.assertEqual(caught.exception.start, 9)

    def test_bad_value(self):
        for value in ("yes", 1, 2, ["both"]):
            with self.subTest(value=value):
                with self.assertRaises(ValueError):
                    big5iconv.encode("x", restore_hex=value)


if __name__ == "__main__":
    unittest.main()


class Kernels(unittest.TestCase):
    def test_each_direction_takes_a_kernel(self):
        # The extension holds both directions; each takes a kernel of its
        # pair, not the general per-character path.
        kernels = _big5iconv.kernels()
        self.assertEqual(set(kernels), {"encode", "decode"})
        for direction, name in kernels.items():
            with self.subTest(direction=direction):
                self.assertIsInstance(name, str)
