"""Threads sharing one encoder or decoder: the codec converts long texts
without the GIL, and a second thread waits for the first instead of failing;
what threads write to one text file is some serial order of their writes."""

import codecs
import os
import tempfile
import threading
import unittest

from support import CHINESE, CODEC

THREADS = 8
WRITES = 50
# Longer than what the codec converts with the GIL held.
LENGTH = 40_001


def text_of(thread, write):
    """A text of LENGTH characters that no other write has: its label, then
    Chinese text from a place of its own."""
    label = f"<{thread}:{write}>"
    start = (thread * WRITES + write) % len(CHINESE)
    body = (CHINESE * (LENGTH // len(CHINESE) + 2))[start:start + LENGTH - len(label)]
    return label + body


def run_threads(target):
    """Runs target(thread) in THREADS threads started at once; the
    exceptions they raised."""
    errors = []
    barrier = threading.Barrier(THREADS)

    def run(thread):
        barrier.wait()
        try:
            target(thread)
        except BaseException as e:  # noqa: BLE001  (reported by the test)
            errors.append(e)

    threads = [threading.Thread(target=run, args=(t,)) for t in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return errors


class SharedTextFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "shared.big5")

    def tearDown(self):
        self.dir.cleanup()

    def test_writes_are_a_serial_order(self):
        with open(self.path, "w", encoding=CODEC) as f:
            errors = run_threads(lambda t: [f.write(text_of(t, w)) for w in range(WRITES)])
        self.assertEqual([repr(e)[:200] for e in errors], [])
        with open(self.path, "rb") as f:
            data = f.read()
        text = data.decode(CODEC)
        # Each write whole and once, in some order; the file's bytes are
        # those of that order (and Python's own big5 agrees on them).
        order = [text[i:i + LENGTH] for i in range(0, len(text), LENGTH)]
        wanted = [text_of(t, w) for t in range(THREADS) for w in range(WRITES)]
        self.assertEqual(sorted(order), sorted(wanted))
        self.assertEqual(data, "".join(order).encode("big5"))


class SharedIncrementalObjects(unittest.TestCase):
    def test_one_encoder_in_many_threads(self):
        enc = codecs.getincrementalencoder(CODEC)()
        out = []
        errors = run_threads(lambda t: [out.append((text_of(t, w), enc.encode(text_of(t, w)))) for w in range(5)])
        self.assertEqual(errors, [])
        self.assertEqual(len(out), THREADS * 5)
        for text, data in out:
            self.assertEqual(data, text.encode("big5"))

    def test_one_decoder_in_many_threads(self):
        dec = codecs.getincrementaldecoder(CODEC)()
        out = []
        errors = run_threads(
            lambda t: [out.append((text_of(t, w), dec.decode(text_of(t, w).encode("big5")))) for w in range(5)])
        self.assertEqual(errors, [])
        self.assertEqual(len(out), THREADS * 5)
        for text, decoded in out:
            self.assertEqual(decoded, text)

    def test_a_handler_calling_back_into_its_encoder_is_refused(self):
        enc = codecs.getincrementalencoder(CODEC)("test.threads.reenter")

        def reenter(exc):
            return enc.encode("中"), exc.end

        codecs.register_error("test.threads.reenter", reenter)
        with self.assertRaisesRegex(RuntimeError, "reentrant call"):
            enc.encode("é")
        enc.errors = "strict"
        self.assertEqual(enc.encode("中"), b"\xa4\xa4")


if __name__ == "__main__":
    unittest.main()
