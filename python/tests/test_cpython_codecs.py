"""CPython's own tests of its CJK codecs, run with big5-gi: the Big5 test
case of test_codecencodings_tw (with its test data, through the machinery of
test.multibytecodec_support), and the parts of test_multibytecodec that hold
for any double-byte codec, rewritten with Big5 bytes and run with both
'big5' and 'big5-gi'. Skipped, saying so, where the interpreter has no test
package (Debian's python3 has it in libpython3.X-testsuite)."""

import codecs
import io
import os
import sys
import tempfile
import unittest

from support import CODEC

try:
    from test import multibytecodec_support, test_codecencodings_tw
except ImportError as e:
    multibytecodec_support = None
    MISSING = f"{sys.executable} has no test.multibytecodec_support ({e})"

if multibytecodec_support is not None:

    class Test_Big5GI(test_codecencodings_tw.Test_Big5):
        encoding = CODEC

else:

    @unittest.skip(MISSING)
    class Test_Big5GI(unittest.TestCase):
        def test_skipped(self):
            pass


def for_both(test):
    """Runs the test with Python's big5, then with big5-gi."""
    def run(self):
        for encoding in ("big5", CODEC):
            with self.subTest(encoding=encoding):
                test(self, encoding)
    return run


class MultibyteCodec(unittest.TestCase):
    """test_multibytecodec's cases for a codec of one and two bytes a
    character, with Big5 in place of cp949 and euc_jp."""

    @for_both
    def test_nullcoding(self, encoding):
        self.assertEqual(b"".decode(encoding), "")
        self.assertEqual("".encode(encoding), b"")
        self.assertEqual("abcd".encode(encoding), b"abcd")

    @for_both
    def test_errorcallback_longindex(self, encoding):
        codecs.register_error("test.cjktest.long", lambda exc: ("", sys.maxsize + 1))
        self.assertRaises(IndexError, codecs.getdecoder(encoding), b"apple\x80ham\x80spam", "test.cjktest.long")

    @for_both
    def test_errorcallback_custom_ignore(self, encoding):
        codecs.register_error("test.ignore", codecs.ignore_errors)
        self.assertEqual((100 * "\udc00").encode(encoding, "test.ignore"), b"")

    @for_both
    def test_decode_unicode(self, encoding):
        self.assertRaises(TypeError, codecs.getdecoder(encoding), "")
        self.assertRaises(TypeError, codecs.getincrementaldecoder(encoding)().decode, "")

    @for_both
    def test_stateless_encoder(self, encoding):
        encoder = codecs.getincrementalencoder(encoding)()
        self.assertEqual(encoder.encode("中文 ok"), b"\xa4\xa4\xa4\xe5 ok")
        self.assertEqual(encoder.reset(), None)
        self.assertEqual(encoder.encode("", True), b"")
        self.assertEqual(encoder.getstate(), 0)
        encoder.setstate(0)
        self.assertRaises(UnicodeError, encoder.setstate, int.from_bytes(b"\x09" + bytes(16), "little"))
        self.assertRaises(UnicodeDecodeError, encoder.setstate, int.from_bytes(b"\x01\xff" + bytes(8), "little"))

    @for_both
    def test_dbcs_keep_buffer(self, encoding):
        decoder = codecs.getincrementaldecoder(encoding)()
        self.assertEqual(decoder.decode(b"\xa4\xa4\xa4"), "中")
        self.assertRaises(UnicodeDecodeError, decoder.decode, b"", True)
        self.assertEqual(decoder.decode(b"\xe5"), "文")
        self.assertEqual(decoder.decode(b"\xa4\xa4\xa4"), "中")
        self.assertRaises(UnicodeDecodeError, decoder.decode, b"\xe5\xa4", True)
        self.assertEqual(decoder.decode(b"\xe5"), "文")

    @for_both
    def test_decoder_state_methods(self, encoding):
        decoder = codecs.getincrementaldecoder(encoding)()
        self.assertEqual(decoder.decode(b"\xa4\xa4"), "中")
        self.assertEqual(decoder.getstate()[0], b"")
        self.assertEqual(decoder.decode(b"\xa4"), "")
        pending, flag = decoder.getstate()
        self.assertEqual(pending, b"\xa4")
        self.assertEqual(decoder.decode(b"\xe5"), "文")
        decoder.setstate((pending, flag))
        self.assertEqual(decoder.decode(b"\xe5"), "文")
        decoder.setstate((b"abc", 123456789))
        self.assertEqual(decoder.getstate(), (b"abc", 123456789))
        decoder.reset()
        self.assertEqual(decoder.getstate(), (b"", 123456789))

    @for_both
    def test_setstate_validates_input(self, encoding):
        decoder = codecs.getincrementaldecoder(encoding)()
        self.assertRaises(TypeError, decoder.setstate, 123)
        self.assertRaises(TypeError, decoder.setstate, ("invalid", 0))
        self.assertRaises(TypeError, decoder.setstate, (b"1234", "invalid"))
        self.assertRaises(UnicodeError, decoder.setstate, (b"123456789", 0))

    @for_both
    def test_errors_is_a_str_that_stays(self, encoding):
        for make in (codecs.getincrementalencoder(encoding), codecs.getincrementaldecoder(encoding)):
            coder = make()
            with self.assertRaises(AttributeError):
                del coder.errors
            with self.assertRaises(TypeError):
                coder.errors = 1
            coder.errors = "ignore"
            self.assertEqual(coder.errors, "ignore")

    @for_both
    def test_issue5640(self, encoding):
        encoder = codecs.getincrementalencoder(encoding)("backslashreplace")
        self.assertEqual(encoder.encode("\xff"), b"\\xff")
        self.assertEqual(encoder.encode("\n"), b"\n")

    @for_both
    def test_stream_reader_lone_lead_byte_at_the_end(self, encoding):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "lead")
            with open(path, "wb") as f:
                f.write(b"\xa4")
            with codecs.open(path, encoding=encoding) as f:
                self.assertRaises(UnicodeDecodeError, f.read, 2)

    @for_both
    def test_stream_reader_read_none(self, encoding):
        reader = codecs.getreader(encoding)(io.BytesIO("中文\n第二行".encode("big5")))
        self.assertEqual(reader.read(None), "中文\n第二行")

    @for_both
    def test_stream_writer(self, encoding):
        s = io.BytesIO()
        w = codecs.getwriter(encoding)(s)
        w.write("123")
        w.write("中文")
        w.reset()
        self.assertEqual(s.getvalue(), b"123\xa4\xa4\xa4\xe5")


if __name__ == "__main__":
    unittest.main()
