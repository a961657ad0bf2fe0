"""big5hkscs-gi's incremental encoder across pieces: a letter (U+00CA,
U+00EA) that a combining mark may follow is held at the end of a piece, and
getstate() and setstate() carry it as CPython's big5hkscs does its pending
character, so that an encoder restored from a state at any cut finishes the
text as one call would."""

import codecs
import unittest

import big5iconv  # noqa: F401  (registers the codecs)

CODEC = "big5hkscs-gi"

# Each composed pair with its code, and each letter alone with its own.
PAIRS = [("\u00ca\u0304", b"\x88\x62"), ("\u00ca\u030c", b"\x88\x64"),
         ("\u00ea\u0304", b"\x88\xa3"), ("\u00ea\u030c", b"\x88\xa5")]
TEXTS = [f"x{pair}y" for pair, _ in PAIRS] + [
    "\u00ca",                 # a letter at the end of the text
    "\u00ea\u00ea\u030c",     # a letter, then another that takes the mark
    "\u00caz\u00ea",          # a letter, then no mark; a letter at the end
]


def state_bytes(pending):
    """CPython's form of an encoder's state: the length of the pending
    characters in UTF-8, their bytes, eight bytes of codec state."""
    raw = pending.encode("utf-8")
    return int.from_bytes(bytes([len(raw)]) + raw + bytes(8), "little")


class PendingLetter(unittest.TestCase):
    def test_every_cut_restores_into_a_fresh_encoder(self):
        for text in TEXTS:
            whole = text.encode(CODEC)
            for cut in range(len(text) + 1):
                with self.subTest(text=ascii(text), cut=cut):
                    enc = codecs.getincrementalencoder(CODEC)()
                    head = enc.encode(text[:cut])
                    state = enc.getstate()
                    fresh = codecs.getincrementalencoder(CODEC)()
                    fresh.setstate(state)
                    self.assertEqual(head + fresh.encode(text[cut:], final=True), whole)
                    # getstate() leaves the encoder it asks as it was.
                    self.assertEqual(head + enc.encode(text[cut:], final=True), whole)

    def test_state_is_the_held_letter_in_cpythons_form(self):
        for text in TEXTS:
            for cut in range(len(text) + 1):
                with self.subTest(text=ascii(text), cut=cut):
                    enc = codecs.getincrementalencoder(CODEC)()
                    enc.encode(text[:cut])
                    held = text[cut - 1] if cut and text[cut - 1] in "\u00ca\u00ea" else ""
                    self.assertEqual(enc.getstate(), state_bytes(held) if held else 0)

    def test_the_same_state_as_pythons_big5hkscs(self):
        for pair, code in PAIRS:
            ours, theirs = (codecs.getincrementalencoder(c)() for c in (CODEC, "big5hkscs"))
            self.assertEqual(ours.encode("a" + pair[0]), theirs.encode("a" + pair[0]))
            self.assertEqual(ours.getstate(), theirs.getstate())
            ours.setstate(theirs.getstate())
            self.assertEqual(ours.encode(pair[1], final=True), code)

    def test_a_state_of_nothing_or_a_reset_drops_the_letter(self):
        enc = codecs.getincrementalencoder(CODEC)()
        self.assertEqual(enc.encode("\u00ca"), b"")
        enc.setstate(0)
        # The mark alone, which Big5-HKSCS lacks.
        self.assertRaises(UnicodeEncodeError, enc.encode, "\u0304", True)
        enc.setstate(state_bytes("\u00ea"))
        enc.reset()
        self.assertEqual(enc.getstate(), 0)

    def test_a_state_the_encoder_would_not_hold_is_refused(self):
        enc = codecs.getincrementalencoder(CODEC)()
        for pending in ("z", "\u00ca\u0304"):
            with self.subTest(pending=ascii(pending)):
                self.assertRaises(ValueError, enc.setstate, state_bytes(pending))
                self.assertEqual(enc.getstate(), 0)


if __name__ == "__main__":
    unittest.main()
