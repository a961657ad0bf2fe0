"""Big5 to str through the codec: characters, each kind of illegal sequence
under each errors= value, and the text the converter writes read back."""

import codecs
import unittest

from support import CHINESE, CODEC, converter_output

import big5iconv

# 中 A, then the illegal sequences the Big5 reader tells apart: a byte that
# begins no character (80); a lead byte before an ASCII byte (A4, the line
# feed after it is kept); a lead byte before a byte that cannot follow it
# (A4 80, both go); a code without a character (A3 C0); FF; then 文 and a
# lead byte that the text ends in.
BAD = b"\xa4\xa4A\x80\xa4\n\xa4\x80\xa3\xc0\xff\xa4\xe5\xa4"
BAD_SPANS = [(3, 4, "illegal multibyte sequence"), (4, 5, "illegal multibyte sequence"),
             (6, 8, "illegal multibyte sequence"), (8, 10, "illegal multibyte sequence"),
             (10, 11, "illegal multibyte sequence"), (13, 14, "incomplete multibyte sequence")]


class DecodesCharacters(unittest.TestCase):
    def test_table(self):
        cases = [
            (b"", ""),
            (b"A\0\n", "A\0\n"),
            (b"\xa4\xa4\xa4\xe5", "中文"),
            (b"\xbbO\xa5_\xa1A", "臺北，"),
            (CHINESE.encode(CODEC), CHINESE),
        ]
        for data, expected in cases:
            with self.subTest(data=data):
                self.assertEqual(data.decode(CODEC), expected)
                self.assertEqual(big5iconv.decode(data), expected)

    def test_bytes_like_objects(self):
        for data in (bytearray(b"\xa4\xa4"), memoryview(b"x\xa4\xa4")[1:]):
            with self.subTest(type=type(data).__name__):
                self.assertEqual(big5iconv.decode(data), "中")
        import codecs
        self.assertEqual(codecs.decode(bytearray(b"\xa4\xe5"), CODEC), "文")

    def test_reads_back_what_the_converter_writes(self):
        text, written = converter_output(self)
        self.assertEqual(written.decode(CODEC), text)


class ErrorsValues(unittest.TestCase):
    def test_table(self):
        cases = {
            "ignore": "中A\n文",
            "replace": "中A\ufffd\ufffd\n\ufffd\ufffd\ufffd文\ufffd",
            "hex": "中AIL--80IL--A4\nIL--A4IL--80IL--A3IL--C0IL--FF文IL--A4",
            "backslashreplace": "中A\\x80\\xa4\n\\xa4\\x80\\xa3\\xc0\\xff文\\xa4",
            "surrogateescape": "中A\udc80\udca4\n\udca4\udc80\udca3\udcc0\udcff文\udca4",
        }
        for errors, expected in cases.items():
            with self.subTest(errors=errors):
                self.assertEqual(BAD.decode(CODEC, errors), expected)

    def test_strict_raises_at_each_sequence(self):
        # (the sequence, what follows it, the reason): after 中, each raises
        # for its own bytes alone.
        cases = [
            (b"\x80", b"\xa4\xe5", "illegal multibyte sequence"),
            (b"\xa4", b"\n", "illegal multibyte sequence"),
            (b"\xa4\x80", b"\xa4\xe5", "illegal multibyte sequence"),
            (b"\xa3\xc0", b"", "illegal multibyte sequence"),
            (b"\xff", b"A", "illegal multibyte sequence"),
            (b"\xa4", b"", "incomplete multibyte sequence"),
        ]
        for sequence, after, reason in cases:
            data = b"\xa4\xa4" + sequence + after
            with self.subTest(data=data):
                with self.assertRaises(UnicodeDecodeError) as caught:
                    data.decode(CODEC)
                e = caught.exception
                self.assertEqual((e.encoding, e.start, e.end, e.reason), (CODEC, 2, 2 + len(sequence), reason))
                self.assertEqual(e.object, data)

    def test_handler_sees_every_sequence(self):
        seen = []

        def record(e):
            seen.append((e.start, e.end, e.reason))
            self.assertEqual(e.object, BAD)
            return "<>", e.end

        import codecs
        codecs.register_error("big5iconv-test-record", record)
        self.assertEqual(BAD.decode(CODEC, "big5iconv-test-record"), "中A<><>\n<><><>文<>")
        self.assertEqual(seen, BAD_SPANS)

    def test_hex_escapes_are_restored(self):
        # Illegal bytes escaped on the way in come back on the way out.
        text = BAD.decode(CODEC, "hex")
        self.assertEqual(big5iconv.encode(text, restore_hex="illegal"), BAD)
        self.assertEqual(big5iconv.encode(text, restore_hex="unmappable"), text.encode(CODEC))


def every_pair():
    """Every lead byte A1-FE before every byte 00-FF, pair after pair, and
    for each pair its character, or None where it has none. The characters
    come from the codec's encoder, which knows the table without the
    decoder."""
    chars = {}
    for cp in range(0x80, 0x10000):
        try:
            chars[chr(cp).encode(CODEC)] = chr(cp)
        except UnicodeEncodeError:
            pass
    pairs = [bytes([lead, second]) for lead in range(0xA1, 0xFF) for second in range(0x100)]
    return pairs, [chars.get(p) for p in pairs]


class EveryPair(unittest.TestCase):
    """A pair without a character is one illegal sequence: the lead byte
    alone where the second byte is ASCII (which is then read as the next
    character, as Python's big5 and the WHATWG decoder read it), both bytes
    otherwise."""

    @classmethod
    def setUpClass(cls):
        cls.pairs, cls.chars = every_pair()
        cls.data = b"".join(cls.pairs)

    def expected(self, illegal):
        """The text the pairs read as, each illegal sequence as illegal(bytes)."""
        out = []
        for pair, char in zip(self.pairs, self.chars):
            if char is not None:
                out.append(char)
            elif pair[1] < 0x80:
                out.append(illegal(pair[:1]) + chr(pair[1]))
            else:
                out.append(illegal(pair))
        return "".join(out)

    def test_errors_values(self):
        cases = {
            "ignore": lambda seq: "",
            "replace": lambda seq: "\ufffd",
            "hex": lambda seq: "".join(f"IL--{b:02X}" for b in seq),
            "backslashreplace": lambda seq: "".join(f"\\x{b:02x}" for b in seq),
        }
        for errors, illegal in cases.items():
            with self.subTest(errors=errors):
                self.assertEqual(self.data.decode(CODEC, errors), self.expected(illegal))

    def test_strict_raises_for_the_sequence_alone(self):
        for pair, char in zip(self.pairs, self.chars):
            if char is not None:
                continue
            data = b"a" + pair + b'"'
            with self.subTest(data=data):
                with self.assertRaises(UnicodeDecodeError) as caught:
                    data.decode(CODEC)
                self.assertEqual((caught.exception.start, caught.exception.end), (1, 2 if pair[1] < 0x80 else 3))

    def test_hex_escapes_come_back_as_the_bytes(self):
        self.assertEqual(big5iconv.encode(self.data.decode(CODEC, "hex"), restore_hex="illegal"), self.data)

    def test_incremental_one_byte_at_a_time(self):
        # A lead byte at the end of a piece waits for the next.
        dec = codecs.getincrementaldecoder(CODEC)("replace")
        text = "".join(dec.decode(self.data[i:i + 1]) for i in range(len(self.data))) + dec.decode(b"", final=True)
        self.assertEqual(text, self.expected(lambda seq: "\ufffd"))


if __name__ == "__main__":
    unittest.main()
