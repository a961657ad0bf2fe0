"""What the tests of the package share: the environment the test runner sets,
texts, and feeding a codec in pieces."""

import codecs
import os
import subprocess
import unittest

import big5iconv  # noqa: F401  (registers the codec)

CODEC = "big5-gi"

# Set by the test runner where the transliteration module is known to lie
# beside the package (the build tree, a full installation).
EXPECT_TRANSLIT = os.environ.get("BIG5ICONV_TEST_EXPECT_TRANSLIT") == "1"


def needs_translit(test):
    """Runs the test where transliteration is there (it must be where the
    runner says so); skips it, saying why, elsewhere."""
    if EXPECT_TRANSLIT or big5iconv.translit_available():
        return test
    return unittest.skip("no transliteration module beside this installation")(test)


# Hanzi, full-width punctuation, ASCII and a line break: what Big5 text holds.
CHINESE = "臺北今天天氣晴朗，我們一起去公園散步吧！數字 123 與 ABC。\n"

# One character of each kind that the engine treats differently, and where
# Big5 has them: in the table, ASCII, NUL, a character Big5 lacks (é),
# illegal ones (a lone surrogate, U+FFFF), U+FEFF, and one beyond the BMP.
MIXED = "中A\0é\ud800文\uffff\ufeff😀z"


def converter_output(test):
    """The bundled sample as a str, and what big5conv -f UTF-8 writes for it;
    skips the test where the runner named no converter."""
    sample = os.environ.get("BIG5ICONV_TEST_SAMPLE")
    big5conv = os.environ.get("BIG5ICONV_TEST_BIG5CONV")
    if not sample or not big5conv:
        test.skipTest("the runner named no converter and sample")
    with open(sample, encoding="utf-8") as f:
        text = f.read()
    # The converter brings its own sanitizer runtime, where it has one.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    written = subprocess.run([big5conv, "-f", "UTF-8", sample], check=True, capture_output=True, env=env).stdout
    return text, written


def splits(seq):
    """Every way of cutting seq in two, then seq one item at a time."""
    for i in range(len(seq) + 1):
        yield [seq[:i], seq[i:]]
    yield [seq[i:i + 1] for i in range(len(seq))]


def encode_in_pieces(pieces, errors="strict", **options):
    enc = big5iconv.IncrementalEncoder(errors, **options)
    out = b"".join(enc.encode(p) for p in pieces)
    return out + enc.encode("", final=True)


def decode_in_pieces(pieces, errors="strict"):
    dec = codecs.getincrementaldecoder(CODEC)(errors)
    out = "".join(dec.decode(p) for p in pieces)
    return out + dec.decode(b"", final=True)
