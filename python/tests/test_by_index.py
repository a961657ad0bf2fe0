"""The common characters straight from the index, the rest through the
engine: a str of one or two bytes a character is encoded, and Big5 decoded
into one of two bytes a character, exactly as the engine alone does it
(by_index=False) for every errors= value. Each special character (and each
special byte) is put at every position of a clean text, so that it falls on
every place of the blocks of four, eight and sixteen, and mixed texts are
drawn from a fixed seed. Decoding, big5-gi and cp950-gi both."""

import codecs
import random
import re
import unittest

from support import EXPECT_TRANSLIT

import _big5iconv
import big5iconv

# ASCII words, hanzi and full-width punctuation, so that blocks of ASCII,
# blocks of codes and blocks of both are cut everywhere.
CLEAN = "臺北 today 天氣晴朗，我們 go 去公園散步吧！數字 12345678 與 ABC。"

# What the index has no entry for, or the engine treats otherwise: NUL, a
# character Big5 lacks in a str of one byte a character (é) and of two (한),
# U+FEFF, illegal characters (a lone surrogate, U+FFFE, U+FFFF), and a
# Latin-1 character that Big5 has (§).
SPECIALS = ["\0", "é", "한", "\ufeff", "\ud800", "\ufffe", "\uffff", "§"]

# The bytes the codec decodes at a time (then lets the GIL go).
STRETCH = 1 << 15

ENCODE_ERRORS = ["strict", "ignore", "replace", "hex", "xmlcharrefreplace", "backslashreplace"]
DECODE_ERRORS = ["strict", "ignore", "replace", "hex", "backslashreplace", "surrogateescape"]


def outcome(fn, *args, **kwargs):
    """What a call gives: its result, or its exception's type, range and reason."""
    try:
        return fn(*args, **kwargs)
    except UnicodeError as e:
        return (type(e).__name__, e.start, e.end, e.reason)


def no_row_code(cp950=False):
    """A two-byte code with a lead byte of the table and no character."""
    for lead in range(0xA1, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            code = bytes([lead, trail])
            if isinstance(outcome(_big5iconv.decode, code, cp950=cp950), tuple):
                return code
    raise AssertionError("every code has a character")


class EncodesAsTheEngine(unittest.TestCase):
    def check(self, text, errors, translit=False):
        by_index = outcome(_big5iconv.encode, text, errors, translit, 0, True)
        engine = outcome(_big5iconv.encode, text, errors, translit, 0, False)
        self.assertEqual(by_index, engine, f"{text!r}, errors={errors}, translit={translit}")

    def test_each_special_character_at_each_position(self):
        for special in SPECIALS:
            for at in range(len(CLEAN) + 1):
                text = CLEAN[:at] + special + CLEAN[at:]
                for errors in ENCODE_ERRORS:
                    self.check(text, errors)

    def test_one_byte_characters(self):
        # A str of one byte a character: ASCII runs around NUL, é and §.
        ascii_text = "The quick brown fox jumps over the lazy dog 0123456789."
        for special in ["\0", "é", "§", "\xff"]:
            for at in range(len(ascii_text) + 1):
                for errors in ENCODE_ERRORS:
                    self.check(ascii_text[:at] + special + ascii_text[at:], errors)

    def test_mixed_texts(self):
        r = random.Random(0xB165)
        pool = list(CLEAN) + SPECIALS + ["A" * 20, "中" * 20]
        for _ in range(300):
            text = "".join(r.choice(pool) for _ in range(r.randint(0, 80)))
            self.check(text, r.choice(ENCODE_ERRORS))

    @unittest.skipUnless(EXPECT_TRANSLIT or big5iconv.translit_available(), "no transliteration module")
    def test_transliterated(self):
        for special in SPECIALS + ["～", "€"]:
            for at in range(0, len(CLEAN) + 1, 3):
                self.check(CLEAN[:at] + special + CLEAN[at:], "strict", translit=True)
                self.check(CLEAN[:at] + special + CLEAN[at:], "replace", translit=True)

    def test_handler_writing_a_str(self):
        # A handler's str replacement is encoded with the same state.
        codecs.register_error("test_by_index.hanzi", lambda e: ("中é\0", e.end))
        for at in range(len(CLEAN) + 1):
            self.check(CLEAN[:at] + "한" + CLEAN[at:], "test_by_index.hanzi")


class DecodesAsTheEngine(unittest.TestCase):
    cp950 = False

    @classmethod
    def setUpClass(cls):
        cls.clean = CLEAN.encode("big5-gi")
        cls.specials = [b"\0", b"\xff", b"\x80", b"\xa0", b"\xa1", b"\xa4\x20", no_row_code(cls.cp950)]

    def check(self, data, errors, final=True):
        by_index = outcome(_big5iconv.decode, data, errors, final, True, cp950=self.cp950)
        engine = outcome(_big5iconv.decode, data, errors, final, False, cp950=self.cp950)
        self.assertEqual(by_index, engine, f"{data!r}, errors={errors}, final={final}")

    def test_each_special_byte_at_each_position(self):
        for special in self.specials:
            for at in range(len(self.clean) + 1):
                data = self.clean[:at] + special + self.clean[at:]
                for errors in DECODE_ERRORS:
                    self.check(data, errors)

    def test_cut_anywhere(self):
        # An unfinished character at the end: an error, or left over for the
        # next piece.
        for cut in range(len(self.clean) + 1):
            for final in (True, False):
                for errors in ("strict", "replace", "hex"):
                    self.check(self.clean[:cut], errors, final)

    def test_mixed_texts(self):
        r = random.Random(0xB165)
        pool = [bytes([b]) for b in self.clean] + self.specials + [b"A" * 20, "中".encode("big5-gi") * 20]
        for _ in range(300):
            data = b"".join(r.choice(pool) for _ in range(r.randint(0, 80)))
            self.check(data, r.choice(DECODE_ERRORS), r.random() < 0.8)

    def test_special_byte_where_the_kernels_buffer_fills(self):
        # The kernel writes at most a few thousand characters a call: a text
        # longer than that, with the special byte just before, at and past
        # the edge, both after codes and after ASCII.
        for filler in ("中".encode("big5-gi"), b"A"):
            for chars in (4094, 4095, 4096, 4097):
                head = filler * chars
                for special in self.specials:
                    self.check(head + special + self.clean, "replace")
                    self.check(head + special, "strict")

    def test_dense_special_bytes_over_the_buffer_and_the_stretch(self):
        # A special byte every few characters, over more than the kernel's
        # buffer (4096 characters) and the 32 KiB that the codec decodes at
        # a time: each one met where the kernel stops, in turn.
        for special in self.specials:
            for every in (7, 24):
                data = (self.clean[:every] + special) * (70000 // (every + len(special)))
                for errors in DECODE_ERRORS:
                    self.check(data, errors)

    def test_sequence_across_the_end_of_a_stretch(self):
        # The codec decodes 32 KiB at a time, from the start or from an
        # illegal byte: a character or an illegal sequence that the end of
        # one cuts is read whole from the next.
        for start in (b"", b"\xff"):
            head = start + b"A" * (STRETCH - 1)
            for cut in ["中".encode("big5-gi"), b"\xa4A", b"\xa4\x80", b"\xff", no_row_code(self.cp950)]:
                data = head + cut + self.clean
                for errors in DECODE_ERRORS:
                    self.check(data, errors)
                # A Python handler's text, against the escapes of 'hex'.
                hexed, _ = _big5iconv.decode(data, "hex", True, True, cp950=self.cp950)
                escaped = re.sub("IL--([0-9A-F]{2})", lambda m: "\\x" + m.group(1).lower(), hexed)
                self.assertEqual(data.decode("cp950-gi" if self.cp950 else "big5-gi", "backslashreplace"), escaped)

    def test_kind_of_the_str(self):
        # The str is in its narrowest form, as Python makes every str: ASCII
        # and Latin-1 text one byte a character (equal to a str made so).
        for data, text in [(b"", ""), (b"abc", "abc"), (b"\xa1\xb1", "§"), (b"a\xa1\xb1", "a§"),
                           (b"\xa4\xa4", "中"), (b"\xff", "\ufffd")]:
            with self.subTest(data=data):
                decoded = big5iconv.decode(data, "replace")
                self.assertEqual(decoded, text)
                self.assertEqual(hash(decoded), hash(text))
                self.assertEqual(decoded.isascii(), text.isascii())


class Cp950DecodesAsTheEngine(DecodesAsTheEngine):
    cp950 = True


if __name__ == "__main__":
    unittest.main()
