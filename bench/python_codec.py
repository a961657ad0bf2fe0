#!/usr/bin/env python3
"""The Python codec 'big5-gi' against Python's own 'big5' codec on the same
texts, run from a build tree:

    python3 bench/python_codec.py [--build build/default] [--runs N] [--size MCHARS] [--quick]
                                  [--catalogues DIR|none]

(or `cmake --build --preset default --target bench-python`). Every case is
timed in the same process; the cases take turns, each timed run follows an
untimed run of the same case, and before anything is timed the outputs of
the codecs are checked to agree (but for illegal Big5, which they cut into
sequences differently). A row 'ctypes + gi_host' converts through
the host library with ctypes instead (str.encode('utf-32-le') for the
engine's input, then gi_host_iconvstr), which is what a package without an
extension module would do.

The texts are seeded and made here: Chinese prose (hanzi of the frequently
used Big5 range A440..C67E that both codecs map alike, drawn with Zipf
weights, full-width punctuation, ASCII numbers and words, line breaks),
hanzi alone (the same draw, no other character), the translations of
the zh_TW message catalogues found (real text in which ASCII and hanzi
alternate every few characters; their characters that both codecs map
alike, repeated to the size), ASCII prose, and the Chinese prose with one character in 50 replaced by one
that Big5 lacks, encoded with errors='replace' and errors='xmlcharrefreplace';
decoded: the Big5 of the first two, and that of the Chinese prose with one
byte in 50 made FF (illegal), with errors='replace', 'ignore' and
'backslashreplace'.
ns/char counts the characters of the str either way.
"""

import argparse
import bisect
import ctypes
import gettext
import glob
import os
import platform
import random
import statistics
import sys
import time


def parse_args():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(here, "..", "build", "default"),
                   help="the build directory (default: build/default)")
    p.add_argument("--runs", type=int, default=11, help="timed runs of each case (default 11)")
    p.add_argument("--size", type=float, default=1.0, help="million characters per text (default 1)")
    p.add_argument("--quick", action="store_true", help="a few milliseconds: small texts, 3 runs")
    p.add_argument("--catalogues", default="/usr/share/locale/zh_TW/LC_MESSAGES",
                   help="the zh_TW message catalogues (default: the system's; none: no such text)")
    args = p.parse_args()
    if args.quick:
        args.runs, args.size = 3, 0.01
    return args


ARGS = parse_args()
sys.path.insert(0, os.path.join(ARGS.build, "python"))
import big5iconv  # noqa: E402

PUNCTUATION = "，、；：。？！「」\u3000（）《》"
UNMAPPABLE = "éüñā\u3042\u30ab\uac00\ud55c\u0e01\U0001F600\U0001F44D"


def hanzi_pool():
    pool = []
    for lead in range(0xA4, 0xC7):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            code = lead << 8 | trail
            if not 0xA440 <= code <= 0xC67E:
                continue
            try:
                c = bytes([lead, trail]).decode("big5-gi")
            except UnicodeDecodeError:
                continue
            if c.encode("big5") == c.encode("big5-gi"):
                pool.append(c)
    random.Random(0xB165).shuffle(pool)
    return pool


def chinese_text(pool, n, seed):
    r = random.Random(seed)
    cumulative, total = [], 0.0
    for k in range(len(pool)):
        total += 1.0 / (k + 1)
        cumulative.append(total)

    def hanzi(count):
        return "".join(pool[min(bisect.bisect(cumulative, r.random() * total), len(pool) - 1)]
                       for _ in range(count))

    out, length = [], 0
    while length < n:
        para = ["\u3000\u3000"]
        for _ in range(r.randint(3, 8)):
            quoted = r.random() < 0.1
            if quoted:
                para.append("「")
            for c in range(r.randint(1, 4)):
                if c:
                    u = r.random()
                    para.append("，" if u < 0.75 else "、" if u < 0.88 else "；" if u < 0.95 else "：")
                run = r.randint(3, 14)
                if r.random() < 0.15:
                    at = r.randint(0, run)
                    token = str(r.randint(0, 9999)) if r.random() < 0.6 else \
                        "".join(chr(97 + r.randint(0, 25)) for _ in range(r.randint(1, 9))).capitalize()
                    para.append(hanzi(at) + (" " + token + " " if r.random() < 0.5 else token) + hanzi(run - at))
                else:
                    para.append(hanzi(run))
                if r.random() < 0.04:
                    title = r.random() < 0.5
                    para.append(("《" if title else "（") + hanzi(r.randint(2, 6)) + ("》" if title else "）"))
            u = r.random()
            para.append("。" if u < 0.8 else "？" if u < 0.9 else "！")
            if quoted:
                para.append("」")
        para.append("\n")
        s = "".join(para)
        out.append(s)
        length += len(s)
    return "".join(out)[:n]


def hanzi_text(pool, n, seed):
    """n hanzi of the pool with Zipf weights, nothing else."""
    r = random.Random(seed)
    weights = [1.0 / (k + 1) for k in range(len(pool))]
    return "".join(r.choices(pool, weights, k=n))


def catalogue_text(directory, n):
    """The translations of the catalogues (*.mo) in directory, but the
    characters the codecs map otherwise, repeated to n characters; None
    where there are none."""
    parts = []
    for path in sorted(glob.glob(os.path.join(glob.escape(directory), "*.mo"))):
        try:
            with open(path, "rb") as f:
                catalog = gettext.GNUTranslations(f)._catalog
        except (OSError, gettext.error, UnicodeDecodeError):
            continue
        parts.extend(v for v in catalog.values() if isinstance(v, str))
    alike = {}

    def mapped_alike(c):
        if c not in alike:
            try:
                alike[c] = c.encode("big5") == c.encode("big5-gi")
            except UnicodeEncodeError:
                alike[c] = False
        return alike[c]

    text = "".join(c for c in "\n".join(parts) if mapped_alike(c))
    return (text * (n // len(text) + 1))[:n] if text else None


def ascii_text(n, seed):
    r = random.Random(seed)
    words, length = [], 0
    while length < n:
        w = "".join(chr(97 + r.randint(0, 25)) for _ in range(r.randint(1, 9)))
        if r.random() < 0.08:
            w += "."
        words.append(w)
        length += len(w) + 1
    lines, line = [], []
    for w in words:
        if sum(len(x) + 1 for x in line) + len(w) >= 72:
            lines.append(" ".join(line))
            line = []
        line.append(w)
    lines.append(" ".join(line))
    return "\n".join(lines)[:n]


def with_unmappable(text, seed):
    r = random.Random(seed)
    chars = list(text)
    for block in range(0, len(chars), 50):
        i = block + r.randint(0, 49)
        if i < len(chars):
            chars[i] = UNMAPPABLE[r.randrange(len(UNMAPPABLE))]
    return "".join(chars)


def with_illegal(data, seed):
    """One byte in 50 replaced by FF, which begins no Big5 character."""
    r = random.Random(seed)
    b = bytearray(data)
    for block in range(0, len(b), 50):
        i = block + r.randint(0, 49)
        if i < len(b):
            b[i] = 0xFF
    return bytes(b)


class HostLibrary:
    """str to Big5 through libgi_host with ctypes: UCS-4LE by str.encode,
    then one gi_host_iconvstr call."""

    def __init__(self, build):
        path = os.path.join(build, "host", "libgi_host.so")
        self.lib = ctypes.CDLL(path)
        self.lib.gi_host_open.restype = ctypes.c_void_p
        self.lib.gi_host_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.gi_host_iconvstr.restype = ctypes.c_size_t
        self.lib.gi_host_iconvstr.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t),
                                              ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t), ctypes.c_int]
        self.cv = self.lib.gi_host_open(b"UCS-4LE", b"BIG5", 0)
        if not self.cv:
            raise OSError("gi_host_open failed")

    def encode(self, text):
        data = text.encode("utf-32-le")
        out = ctypes.create_string_buffer(2 * len(text))
        inlen, outlen = ctypes.c_size_t(len(data)), ctypes.c_size_t(len(out))
        # STR_KEEP_NUL: a NUL does not end the text.
        self.lib.gi_host_iconvstr(self.cv, data, ctypes.byref(inlen), out, ctypes.byref(outlen), 1)
        return out.raw[:len(out) - outlen.value]


def main():
    n = max(1000, int(ARGS.size * 1_000_000))
    pool = hanzi_pool()
    chinese = chinese_text(pool, n, 1)
    texts = {"chinese": chinese, "hanzi": hanzi_text(pool, n, 5), "ascii": ascii_text(n, 2),
             "unmappable 1/50": with_unmappable(chinese, 3)}
    catalogues = None if ARGS.catalogues == "none" else catalogue_text(ARGS.catalogues, n)
    if catalogues is None:
        print("(no catalogues row: no zh_TW message catalogues)")
    else:
        texts["catalogues"] = catalogues
    try:
        host = HostLibrary(ARGS.build)
    except OSError as e:
        host = None
        print(f"(no ctypes row: {e})")

    # (input, errors, codec, direction, function)
    cases = []
    encodings = [("chinese", "strict"), ("hanzi", "strict"), ("ascii", "strict"), ("unmappable 1/50", "replace"),
                 ("unmappable 1/50", "xmlcharrefreplace")]
    if catalogues is not None:
        encodings.insert(2, ("catalogues", "strict"))
    for name, errors in encodings:
        text = texts[name]
        cases.append((name, errors, "big5-gi", "encode", lambda t=text, e=errors: t.encode("big5-gi", e)))
        cases.append((name, errors, "big5", "encode", lambda t=text, e=errors: t.encode("big5", e)))
        if host is not None and errors == "strict":
            cases.append((name, errors, "ctypes + gi_host", "encode", lambda t=text: host.encode(t)))
    big5 = {name: texts[name].encode("big5-gi") for name in ("chinese", "hanzi", "catalogues", "ascii") if name in texts}
    big5["illegal 1/50"] = with_illegal(big5["chinese"], 4)
    texts["illegal 1/50"] = big5["illegal 1/50"].decode("big5-gi", "replace")
    decodings = [("chinese", "strict"), ("hanzi", "strict"), ("ascii", "strict"), ("illegal 1/50", "replace"),
                 ("illegal 1/50", "ignore"), ("illegal 1/50", "backslashreplace")]
    if catalogues is not None:
        decodings.insert(2, ("catalogues", "strict"))
    for name, errors in decodings:
        data = big5[name]
        cases.append((name, errors, "big5-gi", "decode", lambda d=data, e=errors: d.decode("big5-gi", e)))
        cases.append((name, errors, "big5", "decode", lambda d=data, e=errors: d.decode("big5", e)))

    # The codecs agree before anything is timed, but on illegal Big5, which
    # they cut into sequences differently.
    results = {}
    for name, errors, codec, direction, fn in cases:
        if name != "illegal 1/50":
            results.setdefault((name, errors, direction), []).append((codec, fn()))
    for key, outs in results.items():
        if any(o != outs[0][1] for _, o in outs[1:]):
            sys.exit(f"the codecs disagree on {key}: " + ", ".join(c for c, _ in outs))

    times = {i: [] for i in range(len(cases))}
    for _ in range(ARGS.runs):
        for i, case in enumerate(cases):
            fn = case[4]
            fn()
            t0 = time.perf_counter()
            fn()
            times[i].append(time.perf_counter() - t0)

    print(f"Python {platform.python_version()} ({platform.python_implementation()}), {platform.machine()}, "
          f"{os.cpu_count()} CPUs; {n:,} characters per text, {ARGS.runs} runs")
    print(f"{'input':20} {'errors':18} {'codec':16} {'':7} {'Mchar/s':>9} {'best':>9} {'ns/char':>8} {'big5-gi ×':>10}")
    medians = {}
    for i, (name, errors, codec, direction, _) in enumerate(cases):
        chars = len(texts[name])
        med, best = statistics.median(times[i]), min(times[i])
        medians[(name, errors, codec, direction)] = med
        ours = medians.get((name, errors, "big5-gi", direction), med)
        print(f"{name:20} {errors:18} {codec:16} {direction:7} {chars / med / 1e6:9.1f} {chars / best / 1e6:9.1f} "
              f"{med / chars * 1e9:8.2f} {med / ours:10.2f}")
    print("\nMchar/s and ns/char: medians; best: the fastest run; big5-gi ×: this row's time divided by\n"
          "big5-gi's (same input, errors and direction).")

    print(f"\n{'target':72} {'measured':>8}  met")
    targets = [("chinese", "strict", "encode", 3), ("chinese", "strict", "decode", 3),
               ("illegal 1/50", "replace", "decode", 1), ("illegal 1/50", "ignore", "decode", 1),
               ("illegal 1/50", "backslashreplace", "decode", 1)]
    for name, errors, direction, bound in targets:
        ratio = medians[(name, errors, "big5", direction)] / medians[(name, errors, "big5-gi", direction)]
        what = f"{name}{'' if errors == 'strict' else ' ' + errors}, {direction}: big5-gi speed ÷ big5 speed >= {bound}"
        print(f"{what:72} {ratio:8.2f}  {'yes' if ratio >= bound else 'no'}")


if __name__ == "__main__":
    main()
