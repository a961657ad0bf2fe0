"""What the table generators of this directory share: the refusal of a table
that breaks its rules, and writing the files they generate or, for --check,
telling whether each committed file is exactly the text it would get.

A generator builds {file name: text}; write_or_check then writes the files
into a directory (0) or compares them there (0 when all are the same, 1
when any is not, with a line on stderr for each)."""

import os
import sys

SKIP = 77  # a source of the table is not installed: the check is skipped
REFUSED = 2  # the table breaks its rules: nothing written
SHOWN_PROBLEMS = 50


def refuse(tool, problems):
    """Prints the first problems of a refused table and returns REFUSED."""
    for problem in problems[:SHOWN_PROBLEMS]:
        print("%s: %s" % (tool, problem), file=sys.stderr)
    if len(problems) > SHOWN_PROBLEMS:
        print("%s: ... and %d more" % (tool, len(problems) - SHOWN_PROBLEMS), file=sys.stderr)
    print("%s: table refused, nothing written" % tool, file=sys.stderr)
    return REFUSED


def check_files(tool, directory, files):
    """0 when every file in directory is exactly its text, 1 otherwise."""
    rc = 0
    for name, text in files.items():
        path = os.path.join(directory, name)
        try:
            with open(path, "r", encoding="ascii", newline="") as f:
                current = f.read()
        except (OSError, UnicodeDecodeError) as e:
            print("%s: cannot read %s: %s" % (tool, path, e), file=sys.stderr)
            rc = 1
            continue
        if current != text:
            print("%s: %s differs from the generated file" % (tool, path), file=sys.stderr)
            rc = 1
    return rc


def write_files(directory, files):
    for name, text in files.items():
        with open(os.path.join(directory, name), "w", encoding="ascii", newline="") as f:
            f.write(text)
    return 0


def write_or_check(tool, directory, files, check):
    return check_files(tool, directory, files) if check else write_files(directory, files)
