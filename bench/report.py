#!/usr/bin/env python3
"""Turns a run of big5bench (its output, committed as docs/benchmark-run.txt)
into the table of docs/benchmark.md, between its "report" markers, and the
chart docs/benchmark.svg: nanoseconds per character of each converter for
each pair and input, in cache, one call. Nothing is measured here; the
figures are the run's medians (ns/char from its Mchar/s column, which has
more digits).

Usage:
  report.py            rewrite the table and the chart from the run
  report.py --check    exit 1 unless both committed files are what would be
                       written; the chart is compared only with the version
                       of matplotlib that drew it (exit 77, skipped, when
                       matplotlib is absent or another version: the table is
                       still checked)
  report.py --run FILE --doc FILE --chart FILE
                       other files than docs/benchmark-run.txt, .md, .svg

The chart needs matplotlib (Debian: python3-matplotlib); an interpreter
without it hands over to the system's /usr/bin/python3 where that has it.
"""

import argparse
import io
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- report: the rows below are written by bench/report.py from docs/benchmark-run.txt -->"
END = "<!-- end of report -->"
SYSTEM_PYTHON = "/usr/bin/python3"

# The inputs shown; big5bench names a pair by a suffix after the input's
# name (" UTF-8>Big5"), none for UCS-4LE to Big5.
INPUTS = ["chinese", "catalogues", "ascii", 'unmappable 1/50 "?"']
# The converters shown, as the run names them, and as the table and chart do.
CONVERTERS = [("kernel chosen", "our module"), ("iconv BIG5-GI", "iconv(3) with our plug-in"),
              ("iconv", "iconv(3), the C library's BIG5"), ("ICU", "ICU")]
ROW = re.compile(r"^(?P<input>\S.*?)\s+(?P<size>cache|memory)\s+(?P<converter>\S.*?)\s+"
                 r"(?P<calls>one call|4 KiB calls|floor)\s+(?P<mchar>[0-9.]+)\s")


def read_run(path):
    """{(input, converter): ns/char} for the rows in cache, one call."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m and m["size"] == "cache" and m["calls"] == "one call":
                rows[(m["input"], m["converter"])] = 1000.0 / float(m["mchar"])
    if not rows:
        sys.exit("report: no rows of big5bench's table in %s" % path)
    return rows


def peer(rows, label, converter):
    """The row of converter for label: on text with unmappable characters,
    iconv(3) is the C library's //TRANSLIT, which writes "?" as the module
    does (the plain iconv row is a caller's loop that restarts at each)."""
    if converter == "iconv" and (label, "iconv//TRANSLIT") in rows:
        converter = "iconv//TRANSLIT"
    return rows.get((label, converter))


def shown_input(name):
    return "unmappable 1/50 (iconv: //TRANSLIT)" if name.startswith("unmappable") else name


def pair_title(suffix):
    return suffix.strip().replace(">", " to ") if suffix else "UCS-4LE to Big5"


def cases(rows):
    """(pair title, input, label) for each input the run has, pair by pair
    in the run's order."""
    by_pair = {}
    for label, converter in rows:
        name = next((n for n in INPUTS if label == n or label.startswith(n + " ")), None)
        if converter == "kernel chosen" and name is not None:
            by_pair.setdefault(label[len(name):], {})[name] = label
    for suffix, labels in by_pair.items():
        for name in INPUTS:
            if name in labels:
                yield pair_title(suffix), name, labels[name]


def table(rows):
    head = ["pair", "input"] + [shown for _, shown in CONVERTERS] + ["ours against iconv(3)"]
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for title, name, label in cases(rows):
        cells = [title, shown_input(name)]
        for converter, _ in CONVERTERS:
            ns = peer(rows, label, converter)
            cells.append("%.2f" % ns if ns is not None else "")
        ours, iconv = rows[(label, "kernel chosen")], peer(rows, label, "iconv")
        cells.append("%.1f×" % (iconv / ours) if iconv else "")
        out.append("| " + " | ".join(cells) + " |")
    return "\n".join(out) + "\n"


def document(doc_text, rows):
    if BEGIN not in doc_text or END not in doc_text:
        sys.exit("report: the document has no %r ... %r markers" % (BEGIN, END))
    before, rest = doc_text.split(BEGIN, 1)
    _, after = rest.split(END, 1)
    return before + BEGIN + "\n\n" + table(rows) + "\n" + END + after


def chart(rows):
    """The SVG text of the chart, drawn the same way every time."""
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    plt.rcParams.update({"svg.hashsalt": "big5iconv", "svg.fonttype": "none", "font.size": 9})
    groups = list(cases(rows))
    pairs = list(dict.fromkeys(title for title, _, _ in groups))
    columns = min(4, len(pairs))
    lines = (len(pairs) + columns - 1) // columns
    fig, grid = plt.subplots(lines, columns, figsize=(3.2 * columns, 3.2 * lines + 0.4), sharey=True,
                             squeeze=False)
    axes = [ax for line in grid for ax in line]
    for ax in axes[len(pairs):]:
        ax.set_visible(False)
    width = 0.8 / len(CONVERTERS)
    for ax, title in zip(axes, pairs):
        mine = [g for g in groups if g[0] == title]
        for i, (converter, shown) in enumerate(CONVERTERS):
            xs = [j + (i - (len(CONVERTERS) - 1) / 2) * width for j in range(len(mine))]
            ys = [peer(rows, label, converter) or 0 for _, _, label in mine]
            ax.bar(xs, ys, width, label=shown, color="C%d" % i)
        ax.set_yscale("log")
        ax.set_title(title)
        ax.set_xticks(range(len(mine)))
        ax.set_xticklabels([name.split(" ")[0] for _, name, _ in mine], rotation=20)
        ax.grid(axis="y", which="major", linewidth=0.4)
    lowest = min(ns for ns in rows.values() if ns > 0)
    axes[0].set_ylim(bottom=lowest / 2)
    for line in grid:
        line[0].set_ylabel("ns per character (log scale)")
    handles, labels = axes[0].get_legend_handles_labels()
    fig.legend(handles, labels, loc="lower center", ncol=len(CONVERTERS), frameon=False)
    fig.tight_layout(rect=(0, 0.08 / lines, 1, 1))
    out = io.StringIO()
    fig.savefig(out, format="svg", metadata={"Date": None})
    plt.close(fig)
    return out.getvalue()


def matplotlib_version():
    try:
        import matplotlib
        return matplotlib.__version__
    except ImportError:
        return None


def drawn_with(svg_text):
    m = re.search(r"Matplotlib v([0-9][^,<\s]*)", svg_text)
    return m.group(1) if m else None


def hand_over():
    """Runs this script with the system's interpreter if it has matplotlib
    and this one has not; returns only where that is not so."""
    if matplotlib_version() or os.environ.get("BIG5_REPORT_HANDED_OVER"):
        return
    if not os.path.exists(SYSTEM_PYTHON) or os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON):
        return
    if subprocess.run([SYSTEM_PYTHON, "-c", "import matplotlib"], capture_output=True).returncode != 0:
        return
    os.environ["BIG5_REPORT_HANDED_OVER"] = "1"
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--run", default=os.path.join(ROOT, "docs", "benchmark-run.txt"))
    parser.add_argument("--doc", default=os.path.join(ROOT, "docs", "benchmark.md"))
    parser.add_argument("--chart", default=os.path.join(ROOT, "docs", "benchmark.svg"))
    args = parser.parse_args()
    hand_over()
    rows = read_run(args.run)
    with open(args.doc, encoding="utf-8") as f:
        doc_text = f.read()
    new_doc = document(doc_text, rows)
    version = matplotlib_version()
    if not args.check:
        if version is None:
            sys.exit("report: the chart needs matplotlib (Debian: python3-matplotlib)")
        with open(args.doc, "w", encoding="utf-8") as f:
            f.write(new_doc)
        with open(args.chart, "w", encoding="utf-8") as f:
            f.write(chart(rows))
        return 0
    if new_doc != doc_text:
        print("report: the table of %s is not the run's; run bench/report.py" % os.path.relpath(args.doc, ROOT))
        return 1
    try:
        with open(args.chart, encoding="utf-8") as f:
            svg_text = f.read()
    except OSError as e:
        print("report: %s" % e)
        return 1
    if version is None or version != drawn_with(svg_text):
        print("skipped: the chart, drawn with matplotlib %s, is not compared with matplotlib %s (the table is the run's)"
              % (drawn_with(svg_text), version or "absent: Debian's python3-matplotlib"))
        return 77
    if chart(rows) != svg_text:
        print("report: %s is not the run's chart; run bench/report.py" % os.path.relpath(args.chart, ROOT))
        return 1
    print("the table and the chart are the run's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
