"""Python's own error handlers behind errors=: what the codec hands them,
what it accepts back, and the name 'hex' for the other codecs."""

import codecs
import subprocess
import sys
import unittest

from support import CODEC

import big5iconv


def register(name, handler):
    name = "big5iconv-test-" + name
    codecs.register_error(name, handler)
    return name


class EncodeHandlers(unittest.TestCase):
    def test_handler_sees_the_character(self):
        seen = []

        def record(e):
            seen.append((type(e), e.encoding, e.object, e.start, e.end, e.reason))
            return "", e.end

        text = "中é文\ud800"
        self.assertEqual(text.encode(CODEC, register("record", record)), b"\xa4\xa4\xa4\xe5")
        self.assertEqual(seen, [(UnicodeEncodeError, CODEC, text, 1, 2, "character not in Big5"),
                                (UnicodeEncodeError, CODEC, text, 3, 4, "illegal character")])

    def test_answers(self):
        # (handler's answer for é at 1 of "aébc", expected bytes)
        cases = [
            (lambda e: (b"\xff\xfe", e.end), b"a\xff\xfebc"),   # bytes as they are
            (lambda e: ("中", e.end), b"a\xa4\xa4bc"),           # str encoded by the codec
            (lambda e: ("", e.end + 1), b"ac"),                 # going on further on
            (lambda e: ("", -1), b"ac"),                        # a position from the end
            (lambda e: ("", 4), b"a"),                          # the end itself
        ]
        for i, (handler, expected) in enumerate(cases):
            with self.subTest(case=i):
                self.assertEqual("aébc".encode(CODEC, register(f"answer{i}", handler)), expected)

    def test_wrong_answers(self):
        cases = [
            (lambda e: "?", TypeError),
            (lambda e: ("?",), TypeError),
            (lambda e: (3, e.end), TypeError),
            (lambda e: ("?", "1"), TypeError),
            (lambda e: ("?", 5), IndexError),
            (lambda e: ("?", -6), IndexError),
            (lambda e: ("é", e.end), UnicodeEncodeError),      # a replacement Big5 lacks
        ]
        for i, (handler, error) in enumerate(cases):
            with self.subTest(case=i):
                with self.assertRaises(error):
                    "aébc".encode(CODEC, register(f"wrong{i}", handler))

    def test_handler_raising(self):
        def refuse(e):
            raise KeyError("refused")

        with self.assertRaisesRegex(KeyError, "refused"):
            "é".encode(CODEC, register("refuse", refuse))

    def test_surrogateescape_round_trip(self):
        data = b"\xa4\xa4\x80\xff\xa4"
        text = data.decode(CODEC, "surrogateescape")
        self.assertEqual(text.encode(CODEC, "surrogateescape"), data)

    def test_with_a_partial_escape_held(self):
        # With restore_hex the engine holds "IL-" until it sees what follows;
        # the handler's replacement comes after it.
        self.assertEqual(big5iconv.encode("IL-é", "xmlcharrefreplace", restore_hex=True), b"IL-&#233;")
        self.assertEqual(big5iconv.encode("IL-\ud800-41", "xmlcharrefreplace", restore_hex=True),
                         b"IL-&#55296;-41")


class HexForOtherCodecs(unittest.TestCase):
    """The name 'hex' is registered, so that Python accepts it wherever it
    checks the name first, and other codecs escape the same way."""

    def test_other_codecs_escape_the_same_way(self):
        for text in ("é", "\ud800", "😀", "a\uffffb"):
            with self.subTest(text=text):
                self.assertEqual(text.encode("ascii", "hex"), text.encode(CODEC, "hex"))
        self.assertEqual(b"a\xff\x80".decode("ascii", "hex"), "aIL--FFIL--80")

    def test_development_mode_accepts_the_name(self):
        code = ("import big5iconv, io\n"
                "print('é'.encode('big5-gi', 'hex').decode())\n"
                "io.TextIOWrapper(io.BytesIO(), encoding='big5-gi', errors='hex')\n")
        out = subprocess.run([sys.executable, "-X", "dev", "-c", code], check=True, capture_output=True,
                             text=True).stdout
        self.assertEqual(out, "NI--E9NI--00NI--00NI--00\n")


if __name__ == "__main__":
    unittest.main()
