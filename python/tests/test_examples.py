"""The Python examples (examples/python/): a directory tree of Big5 files
converted to UTF-8 on a Dask LocalCluster, and a Big5 CSV file read with
pandas. They run as a user runs them, in a child interpreter that has Dask
and pandas and can import this build's extension; skipped, saying why,
where there is none."""

import os
import subprocess
import sys
import sysconfig
import tempfile
import unittest

import big5iconv

EXAMPLES = os.environ.get("BIG5ICONV_TEST_EXAMPLES")
ABI = sysconfig.get_config_var("SOABI")


def interpreter_with(*modules):
    """This interpreter or the system's, whichever first has the modules and
    this interpreter's ABI; None when neither has."""
    probe = f"import sys, sysconfig; import {', '.join(modules)}; sys.exit(sysconfig.get_config_var('SOABI') != {ABI!r})"
    for candidate in dict.fromkeys([sys.executable, "/usr/bin/python3"]):
        if os.path.exists(candidate) and subprocess.run([candidate, "-c", probe], capture_output=True).returncode == 0:
            return candidate
    return None


def run_example(python, name, *args):
    # The package this test imports, and nothing else of this interpreter's.
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(os.path.abspath(big5iconv.__file__))))
    return subprocess.run([python, os.path.join(EXAMPLES, name), *args], capture_output=True, text=True, env=env,
                          timeout=240)


def illegal_offsets(data):
    """Where the illegal sequences of data begin, one strict decode at a time."""
    offsets, pos = [], 0
    while True:
        try:
            data[pos:].decode("big5-gi")
            return offsets
        except UnicodeDecodeError as e:
            offsets.append(pos + e.start)
            pos += e.end


BLOCK = 1001  # odd: blocks end inside characters

CHINESE = "臺北今天天氣晴朗，我們一起去公園散步吧！數字 123 與 ABC。\n"


def tree():
    """Relative path -> the Big5 bytes of the file."""
    long_text = (CHINESE * 80).encode("big5")
    return {
        "empty.txt": b"",
        "a/long.txt": long_text,
        "a/b/bad.txt": b"A\xff\xa4\xa4" + long_text[:BLOCK - 5] + b"\x80" + long_text[:600] + b"\xa4",
        "a/b/c/boundary.txt": long_text[:BLOCK - 1] + b"\xff\xfe" + long_text[:40],
        "z.txt": "末行\n".encode("big5"),
    }


@unittest.skipUnless(EXAMPLES, "the runner named no examples directory")
class DaskTree(unittest.TestCase):
    def test_a_tree_converts_on_a_local_cluster(self):
        python = interpreter_with("dask.distributed")
        if python is None:
            self.skipTest(f"no interpreter with dask.distributed for {ABI} (Debian: python3-dask python3-distributed)")
        files = tree()
        with tempfile.TemporaryDirectory() as work:
            source, target = os.path.join(work, "big5"), os.path.join(work, "utf8")
            for rel, data in files.items():
                os.makedirs(os.path.dirname(os.path.join(source, rel)), exist_ok=True)
                with open(os.path.join(source, rel), "wb") as f:
                    f.write(data)
            done = run_example(python, "big5_tree_to_utf8.py", "--workers", "2", "--block", str(BLOCK), source,
                               target)
            self.assertEqual(done.returncode, 1, done.stderr)  # some files have bad bytes
            lines = done.stdout.splitlines()
            self.assertEqual(lines[-1], f"{len(files)} files, {sum(map(len, files.values()))} bytes, 2 with bad bytes")
            for rel, data in files.items():
                with self.subTest(file=rel):
                    with open(os.path.join(target, rel), encoding="utf-8", newline="") as f:
                        text = f.read()
                    # What one decode of the whole file with 'hex' gives, and
                    # the original bytes back from it: nothing lost.
                    self.assertEqual(text, data.decode("big5-gi", "hex"))
                    self.assertEqual(big5iconv.encode(text, restore_hex="illegal"), data)
                    offsets = illegal_offsets(data)
                    report = next(line for line in lines if line.startswith(rel + ":"))
                    want = f"{rel}: {len(data)} bytes, {len(text)} characters"
                    if offsets:
                        want += "; bad bytes at " + ", ".join(map(str, offsets))
                    self.assertEqual(report, want)
            self.assertEqual(sorted(os.listdir(os.path.join(target, "a", "b"))), ["bad.txt", "c"])  # no .partial


@unittest.skipUnless(EXAMPLES, "the runner named no examples directory")
class PandasCsv(unittest.TestCase):
    def test_read_csv_with_big5_gi(self):
        python = interpreter_with("pandas")
        if python is None:
            self.skipTest(f"no interpreter with pandas for {ABI} (Debian: python3-pandas)")
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "prices.csv")
            with open(path, "wb") as f:
                f.write("品名,數量,單價\n蘋果,3,25\n香蕉,12,8\n臺灣茶,1,300\n".encode("big5"))
            done = run_example(python, "pandas_big5_csv.py", path)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual([line.split() for line in done.stdout.splitlines()],
                             [["品名", "數量", "單價"], ["蘋果", "3", "25"], ["香蕉", "12", "8"], ["臺灣茶", "1", "300"],
                              ["數量", "合計", "16"], ["單價", "合計", "333"]])


if __name__ == "__main__":
    unittest.main()
