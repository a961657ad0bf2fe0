"""The codec's document (docs/python.md) as a user would paste it: its
example block gives the results its comments show, and its command line
prints what the document says it prints."""

import ast
import os
import re
import subprocess
import sys
import tempfile
import unittest


def readme():
    path = os.environ.get("BIG5ICONV_TEST_README")
    if not path:
        raise unittest.SkipTest("the runner named no document")
    with open(path, encoding="utf-8") as f:
        return f.read()


def python_section(text):
    """The part before the document's second section: the examples."""
    end = text.find("\n## ")
    return text if end < 0 else text[:end]


# A line of the example block: an expression, and the literal that its
# comment says it gives.
RESULT = re.compile(r"^(?P<expr>\S.*?)\s+#\s+(?P<literal>b?'(?:[^'\\]|\\.)*')")


class Readme(unittest.TestCase):
    def test_example_block(self):
        block = python_section(readme()).split("```python\n", 1)[1].split("```", 1)[0]
        script, checked = [], 0
        for line in block.splitlines():
            m = RESULT.match(line)
            if m and not line.startswith(("with ", "import ")):
                expected = ast.literal_eval(m["literal"])
                script.append(f"assert ({m['expr']}) == {expected!r}, {m['expr']!r}")
                checked += 1
            else:
                script.append(line)
        self.assertGreater(checked, 5)
        with tempfile.TemporaryDirectory() as d:
            # The block writes a file of its own, in a directory of its own.
            subprocess.run([sys.executable, "-c", "\n".join(script)], cwd=d, check=True)

    def test_command_line(self):
        section = python_section(readme())
        command = re.search(r"^    PYTHONPATH=\S+ python3 -c \"(.*)\"$", section, re.M)
        self.assertIsNotNone(command, "no command line in the codec's document")
        out = subprocess.run([sys.executable, "-c", command[1]], check=True, capture_output=True, text=True).stdout
        self.assertEqual(out, "b'\\xa4\\xa4\\xa4\\xe5'\n")


if __name__ == "__main__":
    unittest.main()
