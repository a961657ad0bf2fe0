"""The extension, a conversion module and the iconv(3) plug-in in one
process, each loaded with RTLD_GLOBAL (the extension by import) in every
order: each converts with its own engine, descriptors and tables. They
export the same names or hold the same ones inside; none may use another's.
The module directory and the plug-in lie beside the package's directory, in
the build tree and in an installation; where one is absent, what remains is
checked and the absence said."""

import itertools
import os
import subprocess
import sys
import unittest

import big5iconv

BESIDE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(big5iconv.__file__))))
MODULE_DIR = os.path.join(BESIDE, "modules")
PLUGIN = os.path.join(BESIDE, "gconv", "BIG5-GI.so")

# Run in a fresh interpreter: loads the items named in argv in that order,
# then converts with each. "module:<path>", "plugin:<path>", "extension".
CHILD = r"""
import ctypes, os, sys

TEXT = "一中a\n"  # A440 is read by one Big5 table, written by the other
CODECS = {"UTF-8": "utf-8", "UCS-4LE": "utf-32-le", "BIG5": "big5", "BIG5-HKSCS": "big5hkscs",
          "CP950": "cp950"}
loaded = []
for item in sys.argv[1:]:
    kind, _, path = item.partition(":")
    if kind == "extension":
        import big5iconv
    else:
        loaded.append((kind, path, ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_GLOBAL)))

def icv(lib, data):
    lib._icv_open.restype = ctypes.c_void_p
    lib._icv_close.argtypes = [ctypes.c_void_p]
    return call(lib._icv_iconv, ctypes.c_void_p(lib._icv_open()), data), lib._icv_close

def iconv(tocode, fromcode, data):
    libc = ctypes.CDLL(None)
    libc.iconv_open.restype = ctypes.c_void_p
    cd = libc.iconv_open(tocode.encode(), fromcode.encode())
    assert cd != ctypes.c_void_p(-1).value, f"iconv_open({tocode}, {fromcode}) failed"
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    return call(libc.iconv, ctypes.c_void_p(cd), data), libc.iconv_close

def call(fn, cd, data):
    fn.restype = ctypes.c_size_t
    inbuf = ctypes.create_string_buffer(data, len(data))
    outbuf = ctypes.create_string_buffer(256)
    ip, il = ctypes.c_char_p(ctypes.addressof(inbuf)), ctypes.c_size_t(len(data))
    op, ol = ctypes.c_char_p(ctypes.addressof(outbuf)), ctypes.c_size_t(256)
    r = fn(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
    assert r == 0 and il.value == 0, f"returned {r} with {il.value} bytes left"
    return outbuf.raw[:256 - ol.value], cd

def checked(what, result, expected):
    (out, cd), close = result
    close(cd)
    assert out == expected, f"{what}: {out!r}, not {expected!r}"

for kind, path, lib in loaded:
    if kind == "module":
        source, target = os.path.basename(path)[:-3].split("%")
        checked(path, icv(lib, TEXT.encode(CODECS[source])), TEXT.encode(CODECS[target]))
    else:
        checked("iconv to BIG5-GI", iconv("BIG5-GI", "UTF-8", TEXT.encode()), TEXT.encode("big5"))
        checked("iconv from BIG5-GI", iconv("UTF-8", "BIG5-GI", TEXT.encode("big5")), TEXT.encode())
if "extension" in sys.argv:
    assert TEXT.encode("big5-gi") == TEXT.encode("big5"), "the extension's encoding"
    assert TEXT.encode("big5").decode("big5-gi") == TEXT, "the extension's decoding"
"""


class SideBySide(unittest.TestCase):
    def test_every_order_converts(self):
        modules = sorted(f for f in os.listdir(MODULE_DIR) if "%" in f and f.endswith(".so")) \
            if os.path.isdir(MODULE_DIR) else []
        if not modules:
            self.skipTest(f"no conversion modules beside the package ({MODULE_DIR})")
        others = ["extension"]
        env = dict(os.environ)
        if os.path.exists(PLUGIN):
            others.append("plugin:" + PLUGIN)
            env["GCONV_PATH"] = os.path.dirname(PLUGIN)
        else:
            print(f"\nno iconv(3) plug-in beside the package ({PLUGIN}): a module beside the extension only",
                  file=sys.stderr)
        for module in modules:
            for order in itertools.permutations(["module:" + os.path.join(MODULE_DIR, module)] + others):
                with self.subTest(order=order):
                    run = subprocess.run([sys.executable, "-c", CHILD, *order], env=env, capture_output=True,
                                         text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
