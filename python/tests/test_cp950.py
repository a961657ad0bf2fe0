"""The codec cp950-gi (Big5 as Windows writes it) with what big5-gi has:
the whole text at once and in pieces cut anywhere, every errors= value,
incremental state, streams and text files, transliteration and escapes.
(Every code against ICU's windows-950: tests/cp950/front_doors_test.py.)"""

import codecs
import io
import unittest

import big5iconv
from support import needs_translit, splits

CODEC = big5iconv.CP950_CODEC_NAME

# Where CP950 differs from big5-gi's table: the euro sign, a user-defined
# character, box drawing after F9D5, a symbol Windows maps otherwise.
TEXT = "價€\ue000═～一a\n"
BYTES = b"\xbb\xf9\xa3\xe1\xfa\x40\xf9\xf9\xa1\xe3\xa4\x40a\n"


class WholeText(unittest.TestCase):
    def test_there_and_back(self):
        self.assertEqual(TEXT.encode(CODEC), BYTES)
        self.assertEqual(BYTES.decode(CODEC), TEXT)
        self.assertEqual(codecs.lookup("CP950_GI").name, CODEC)
        with self.assertRaises(UnicodeEncodeError) as e:
            "é".encode(CODEC)
        self.assertEqual(e.exception.encoding, CODEC)

    def test_one_way_codes_read_but_are_written_as_the_other(self):
        self.assertEqual(b"\xa2\xcc".decode(CODEC), "\u5341")
        self.assertEqual("\u5341".encode(CODEC), b"\xa4\x51")

    def test_errors_values(self):
        # A lead byte before an ASCII byte that forms no character with it:
        # one illegal byte, the ASCII byte read again.
        bad = b"a\xa3\"\xa3\xc0b"
        cases = [("ignore", 'a"b'), ("replace", "a\ufffd\"\ufffdb"), ("hex", 'aIL--A3"IL--A3IL--C0b'),
                 ("backslashreplace", 'a\\xa3"\\xa3\\xc0b')]
        for errors, expected in cases:
            with self.subTest(errors):
                self.assertEqual(bad.decode(CODEC, errors), expected)
        with self.assertRaises(UnicodeDecodeError) as e:
            bad.decode(CODEC)
        self.assertEqual((e.exception.start, e.exception.end), (1, 2))
        self.assertEqual("é€".encode(CODEC, "replace"), b"?\xa3\xe1")
        self.assertEqual("é".encode(CODEC, "hex"), b"NI--E9NI--00NI--00NI--00")
        with self.assertRaises(UnicodeEncodeError):
            "é".encode(CODEC)


class InPieces(unittest.TestCase):
    def test_every_cut_gives_the_whole_text(self):
        for pieces in splits(BYTES):
            dec = codecs.getincrementaldecoder(CODEC)()
            self.assertEqual("".join(dec.decode(p) for p in pieces) + dec.decode(b"", final=True), TEXT)
        for pieces in splits(TEXT):
            enc = codecs.getincrementalencoder(CODEC)()
            self.assertEqual(b"".join(enc.encode(p) for p in pieces) + enc.encode("", final=True), BYTES)

    def test_state_holds_an_unfinished_character(self):
        dec = codecs.getincrementaldecoder(CODEC)()
        self.assertEqual(dec.decode(b"\xa3"), "")
        state = dec.getstate()
        other = codecs.getincrementaldecoder(CODEC)()
        other.setstate(state)
        self.assertEqual(other.decode(b"\xe1", final=True), "€")
        with self.assertRaises(UnicodeDecodeError):
            dec.decode(b"", final=True)

    def test_iterencode_and_iterdecode(self):
        self.assertEqual(b"".join(codecs.iterencode(iter(TEXT), CODEC)), BYTES)
        self.assertEqual("".join(codecs.iterdecode((bytes([b]) for b in BYTES), CODEC)), TEXT)


class Streams(unittest.TestCase):
    def test_text_file(self):
        buf = io.BytesIO()
        with io.TextIOWrapper(buf, encoding=CODEC, newline="") as f:
            f.write(TEXT)
            f.flush()
            self.assertEqual(buf.getvalue(), BYTES)
            f.seek(0)
            self.assertEqual(f.read(), TEXT)

    def test_stream_reader_and_writer(self):
        buf = io.BytesIO()
        codecs.getwriter(CODEC)(buf).write(TEXT)
        self.assertEqual(buf.getvalue(), BYTES)
        self.assertEqual(codecs.getreader(CODEC)(io.BytesIO(BYTES)).read(None), TEXT)
        with self.assertRaises(UnicodeDecodeError):
            codecs.getreader(CODEC)(io.BytesIO(b"a\xa3")).read()


class Options(unittest.TestCase):
    @needs_translit
    def test_transliteration_writes_only_substitutes_cp950_has(self):
        enc = codecs.getincrementalencoder(CODEC)(translit=True)
        # é has the substitute "e"; € is CP950's own.
        self.assertEqual(enc.encode("café €", final=True), b"cafe \xa3\xe1")

    def test_escapes_restored(self):
        escaped = b"a\xff\xa3\xe1".decode(CODEC, "hex")
        enc = codecs.getincrementalencoder(CODEC)(restore_hex="illegal")
        self.assertEqual(enc.encode(escaped, final=True), b"a\xff\xa3\xe1")


if __name__ == "__main__":
    unittest.main()
