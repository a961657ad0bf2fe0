"""str to Big5 through the codec: what each character becomes, what each
errors= value does with the characters Big5 lacks and with illegal ones, and
that long texts, converted in runs, come out as one character at a time would."""

import threading
import unittest

from support import CODEC, MIXED, converter_output

import big5iconv

NI_E9 = b"NI--E9NI--00NI--00NI--00"


class EncodesCharacters(unittest.TestCase):
    def test_table(self):
        cases = [
            ("", b""),
            ("A", b"A"),
            ("\0", b"\0"),
            ("中文", b"\xa4\xa4\xa4\xe5"),
            ("臺北，", b"\xbbO\xa5_\xa1A"),
            ("ASCII 123\n", b"ASCII 123\n"),
            # A str keeps one, two or four bytes a character, whichever its
            # widest character needs: é alone, é with hanzi, é with an emoji.
            ("é", b"?"),
            ("é中", b"?\xa4\xa4"),
            ("é中😀", b"?\xa4\xa4?"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(text.encode(CODEC, "replace"), expected)
                self.assertEqual(big5iconv.encode(text, "replace"), expected)

    def test_codec_names(self):
        for name in ("big5-gi", "BIG5-GI", "big5_gi", "Big5 GI"):
            with self.subTest(name=name):
                self.assertEqual("中".encode(name), b"\xa4\xa4")
        import codecs
        self.assertEqual(codecs.lookup("BIG5-GI").name, "big5-gi")

    def test_agrees_with_the_converter(self):
        text, written = converter_output(self)
        self.assertEqual(text.encode(CODEC), written)

    def test_arguments(self):
        with self.assertRaises(TypeError):
            big5iconv.encode(b"bytes")
        with self.assertRaises(TypeError):
            "x".encode(CODEC, errors=3)


class ErrorsValues(unittest.TestCase):
    # MIXED: 中 A NUL é(lacking) U+D800(illegal) 文 U+FFFF(illegal)
    # U+FEFF(lacking) U+1F600(lacking) z
    expected = {
        "ignore": b"\xa4\xa4A\0\xa4\xe5z",
        "replace": b"\xa4\xa4A\0??\xa4\xe5???z",
        "hex": b"\xa4\xa4A\0" + NI_E9 + b"IL--00IL--D8IL--00IL--00\xa4\xe5IL--FFIL--FFIL--00IL--00"
               b"NI--FFNI--FENI--00NI--00NI--00NI--F6NI--01NI--00z",
        "xmlcharrefreplace": b"\xa4\xa4A\0&#233;&#55296;\xa4\xe5&#65535;&#65279;&#128512;z",
        "backslashreplace": b"\xa4\xa4A\0\\xe9\\ud800\xa4\xe5\\uffff\\ufeff\\U0001f600z",
    }

    def test_table(self):
        for errors, expected in self.expected.items():
            with self.subTest(errors=errors):
                self.assertEqual(MIXED.encode(CODEC, errors), expected)

    def test_strict_raises_at_the_character(self):
        # (text, start, reason); each error spans one character.
        cases = [
            ("é", 0, "character not in Big5"),
            ("中文é", 2, "character not in Big5"),
            ("ab\ud800", 2, "illegal character"),
            ("a\uffffé", 1, "illegal character"),
            ("aé\ud800", 1, "character not in Big5"),
            ("中\ufeff", 1, "character not in Big5"),
            ("😀", 0, "character not in Big5"),
            ("中" * 70000 + "é", 70000, "character not in Big5"),
            ("中" * 65536 + "\ud800", 65536, "illegal character"),
            ("中" * 40000 + "\ufeff" + "é", 40000, "character not in Big5"),
        ]
        for text, start, reason in cases:
            with self.subTest(text=text[-3:], start=start):
                with self.assertRaises(UnicodeEncodeError) as caught:
                    text.encode(CODEC)
                e = caught.exception
                self.assertEqual((e.encoding, e.start, e.end, e.reason), (CODEC, start, start + 1, reason))
                self.assertIs(e.object, text)

    def test_unknown_handler_is_looked_up_only_when_needed(self):
        self.assertEqual("中".encode(CODEC, "no-such-handler"), b"\xa4\xa4")
        with self.assertRaisesRegex(LookupError, "no-such-handler"):
            "é".encode(CODEC, "no-such-handler")


class LongTexts(unittest.TestCase):
    """The codec converts in long runs and finds the characters it must deal
    with itself by converting runs again in halves. Whatever the runs, the
    result is that of the characters one by one."""

    @staticmethod
    def one_by_one(text, errors):
        return b"".join(c.encode(CODEC, errors) for c in text)

    @staticmethod
    def text_with(bad_every, length):
        base = "中文，ABC。\n臺北"
        bad = "é\ud800\ufeff😀"
        chars = []
        for i in range(length):
            chars.append(bad[(i // bad_every) % len(bad)] if i % bad_every == bad_every - 1 else base[i % len(base)])
        return "".join(chars)

    def test_runs_give_what_characters_give(self):
        # Sparse and dense, around the run and GIL boundaries; with escapes
        # restored (there are none in the text), the runs are halved instead
        # of walked.
        for bad_every, length in [(1, 300), (2, 1000), (7, 5000), (50, 70000), (65536, 140000), (32768, 70000)]:
            text = self.text_with(bad_every, length)
            for errors in ("ignore", "replace", "hex", "xmlcharrefreplace"):
                with self.subTest(bad_every=bad_every, length=length, errors=errors):
                    expected = self.one_by_one(text, errors)
                    self.assertEqual(text.encode(CODEC, errors), expected)
                    self.assertEqual(big5iconv.encode(text, errors, restore_hex=True), expected)

    def test_strict_finds_the_first_in_long_runs(self):
        for restore in (None, True):
            for at in (0, 1, 2047, 2048, 32767, 65535, 65536, 99999):
                text = "中" * at + "é" + "文" * (100000 - at)
                with self.subTest(restore=restore, at=at):
                    with self.assertRaises(UnicodeEncodeError) as caught:
                        big5iconv.encode(text, restore_hex=restore)
                    self.assertEqual(caught.exception.start, at)

    def test_long_text_without_errors(self):
        text = "臺北今天天氣晴朗，ABC 123\n" * 20000
        self.assertEqual(text.encode(CODEC), self.one_by_one(text, "strict"))

    def test_threads_convert_at_once(self):
        # Long texts are converted without the GIL: threads share nothing.
        texts = [self.text_with(97, 200000 + i) for i in range(6)]
        expected = [t.encode(CODEC, "hex") for t in texts]
        results = [None] * len(texts)

        def work(i):
            for _ in range(3):
                results[i] = texts[i].encode(CODEC, "hex")

        threads = [threading.Thread(target=work, args=(i,)) for i in range(len(texts))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, expected)


if __name__ == "__main__":
    unittest.main()
