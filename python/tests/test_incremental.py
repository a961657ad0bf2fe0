"""Streams: the incremental encoder and decoder with the text cut anywhere,
under every errors= value, and what Python builds on them (open(),
codecs.iterencode/iterdecode, stream readers and writers)."""

import codecs
import io
import os
import tempfile
import unittest

import big5iconv

from support import CHINESE, CODEC, MIXED, decode_in_pieces, encode_in_pieces, splits

from test_decode import BAD

ERRORS = ["ignore", "replace", "hex", "backslashreplace", "xmlcharrefreplace"]
DECODE_ERRORS = ["ignore", "replace", "hex", "backslashreplace", "surrogateescape"]


class EncoderPieces(unittest.TestCase):
    def test_every_cut_gives_the_whole_text(self):
        for errors in ERRORS:
            whole = MIXED.encode(CODEC, errors)
            for pieces in splits(MIXED):
                with self.subTest(errors=errors, pieces=pieces):
                    self.assertEqual(encode_in_pieces(pieces, errors), whole)

    def test_every_cut_of_valid_text_under_strict(self):
        whole = CHINESE.encode(CODEC)
        for pieces in splits(CHINESE):
            with self.subTest(pieces=pieces):
                self.assertEqual(encode_in_pieces(pieces), whole)

    def test_strict_raises_in_the_piece_that_holds_the_character(self):
        enc = codecs.getincrementalencoder(CODEC)()
        self.assertEqual(enc.encode("中"), b"\xa4\xa4")
        with self.assertRaises(UnicodeEncodeError) as caught:
            enc.encode("文é")
        self.assertEqual((caught.exception.start, caught.exception.end), (1, 2))

    def test_errors_may_change_between_pieces(self):
        enc = codecs.getincrementalencoder(CODEC)("strict")
        enc.errors = "replace"
        self.assertEqual(enc.encode("é"), b"?")

    def test_state_holds_the_start_of_an_escape(self):
        enc = big5iconv.IncrementalEncoder(restore_hex="illegal")
        self.assertEqual(enc.getstate(), 0)
        self.assertEqual(enc.encode("xIL--A"), b"x")
        held = enc.getstate()
        # CPython's form: the pending characters' length in UTF-8, their
        # bytes, eight bytes of state.
        self.assertEqual(held, int.from_bytes(b"\x05IL--A" + bytes(8), "little"))
        self.assertEqual(enc.encode("4"), b"\xa4")
        enc.setstate(held)
        self.assertEqual(enc.encode("4", True), b"\xa4")
        enc.setstate(0)
        self.assertEqual(enc.encode("4", True), b"4")
        self.assertRaises(ValueError, enc.setstate, int.from_bytes(b"\x01z" + bytes(8), "little"))
        self.assertRaises(TypeError, enc.setstate, "0")

    def test_iterencode(self):
        self.assertEqual(b"".join(codecs.iterencode(iter(CHINESE), CODEC)), CHINESE.encode(CODEC))


class DecoderPieces(unittest.TestCase):
    def test_every_cut_gives_the_whole_text(self):
        data = CHINESE.encode(CODEC)
        for pieces in splits(data):
            with self.subTest(pieces=pieces):
                self.assertEqual(decode_in_pieces(pieces), CHINESE)

    def test_every_cut_under_every_errors_value(self):
        for errors in DECODE_ERRORS:
            whole = BAD.decode(CODEC, errors)
            for pieces in splits(BAD):
                with self.subTest(errors=errors, pieces=pieces):
                    self.assertEqual(decode_in_pieces(pieces, errors), whole)

    def test_every_cut_under_strict_raises_at_the_first_sequence(self):
        for pieces in splits(BAD):
            with self.subTest(pieces=pieces):
                with self.assertRaises(UnicodeDecodeError) as caught:
                    decode_in_pieces(pieces)
                e = caught.exception
                self.assertEqual(e.object[e.start:e.end], b"\x80")

    def test_unfinished_character_is_an_error_only_at_the_end(self):
        dec = codecs.getincrementaldecoder(CODEC)()
        self.assertEqual(dec.decode(b"A\xa4"), "A")
        self.assertEqual(dec.getstate(), (b"\xa4", 0))
        self.assertEqual(dec.decode(b"\xa4"), "中")
        self.assertEqual(dec.decode(b"\xa4"), "")
        with self.assertRaises(UnicodeDecodeError) as caught:
            dec.decode(b"", final=True)
        self.assertEqual(caught.exception.reason, "incomplete multibyte sequence")

    def test_state_is_saved_and_restored(self):
        dec = codecs.getincrementaldecoder(CODEC)()
        dec.decode(b"\xa4")
        state = dec.getstate()
        dec.reset()
        self.assertEqual(dec.getstate(), (b"", 0))
        self.assertEqual(dec.decode(b"A"), "A")
        dec.setstate(state)
        self.assertEqual(dec.decode(b"\xe5", final=True), "文")

    def test_iterdecode(self):
        data = CHINESE.encode(CODEC)
        self.assertEqual("".join(codecs.iterdecode((data[i:i + 1] for i in range(len(data))), CODEC)), CHINESE)


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "text.big5")

    def tearDown(self):
        self.dir.cleanup()

    def test_write_and_read_back(self):
        lines = [CHINESE, "第二行 line 2\n", "末行"]
        with open(self.path, "w", encoding=CODEC) as f:
            for line in lines:
                f.write(line)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), "".join(lines).encode(CODEC))
        with open(self.path, encoding=CODEC) as f:
            self.assertEqual(f.readlines(), lines)

    def test_errors_of_open(self):
        with open(self.path, "w", encoding=CODEC, errors="hex") as f:
            f.write("café")
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), b"cafNI--E9NI--00NI--00NI--00")
        with open(self.path, "wb") as f:
            f.write(b"\xa4\xa4\xff\n")
        with open(self.path, encoding=CODEC, errors="replace") as f:
            self.assertEqual(f.read(), "中\ufffd\n")
        with open(self.path, encoding=CODEC) as f:
            with self.assertRaises(UnicodeDecodeError):
                f.read()

    def test_tell_and_seek_inside_a_stream(self):
        text = "".join(f"第{i}行，line {i}\n" for i in range(300))
        with open(self.path, "w", encoding=CODEC) as f:
            f.write(text)
        with open(self.path, encoding=CODEC) as f:
            f.readline()
            f.read(7)
            where = f.tell()
            rest = f.read()
            f.seek(where)
            self.assertEqual(f.read(), rest)
        self.assertTrue(text.endswith(rest))

    def test_stream_reader_and_writer(self):
        buf = io.BytesIO()
        writer = codecs.getwriter(CODEC)(buf)
        writer.write(CHINESE)
        self.assertEqual(buf.getvalue(), CHINESE.encode(CODEC))
        reader = codecs.getreader(CODEC)(io.BytesIO(buf.getvalue()))
        got = []
        while True:
            piece = reader.read(1)
            if not piece:
                break
            got.append(piece)
        self.assertEqual("".join(got), CHINESE)
        with codecs.open(self.path, "w", CODEC) as f:
            f.write(CHINESE)
        with codecs.open(self.path, "r", CODEC) as f:
            self.assertEqual(f.read(), CHINESE)


if __name__ == "__main__":
    unittest.main()
