"""ICU's windows-950 converter, reached in ICU's common library (libicuuc)
through ctypes: what it reads a byte sequence as and what it writes a text as,
with no substitution and no fallback (a sequence it cannot convert is None).

The CP950 table's generator takes its rows from here, and the tests that
compare each front door with ICU take their expectations from here.
available() is False where ICU's library is missing; the other functions then
raise OSError."""

import ctypes
import ctypes.util
import re

CONVERTER = b"windows-950"

_icu = None


class _Icu:
    def __init__(self):
        name = ctypes.util.find_library("icuuc")
        if name is None:
            raise OSError("ICU's common library (libicuuc) is not installed")
        self.lib = ctypes.CDLL(name)
        # ICU renames its functions with its major version (ucnv_open_72).
        found = re.search(r"\.so\.(\d+)", name)
        self.suffix = "_" + found.group(1) if found else ""
        err = ctypes.c_int(0)
        self.open = self.function("ucnv_open", ctypes.c_void_p, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)])
        self.cnv = self.open(CONVERTER, ctypes.byref(err))
        if not self.cnv or err.value > 0:
            raise OSError("ICU has no converter %s (error %d)" % (CONVERTER.decode(), err.value))
        callback_args = [ctypes.c_void_p] * 5 + [ctypes.POINTER(ctypes.c_int)]
        for setter, stop in (("ucnv_setToUCallBack", "UCNV_TO_U_CALLBACK_STOP"),
                             ("ucnv_setFromUCallBack", "UCNV_FROM_U_CALLBACK_STOP")):
            set_callback = self.function(setter, None, callback_args)
            set_callback(self.cnv, ctypes.cast(self.symbol(stop), ctypes.c_void_p), None, None, None,
                         ctypes.byref(err))
        self.reset = self.function("ucnv_reset", None, [ctypes.c_void_p])
        self.to_u = self.function("ucnv_toUChars", ctypes.c_int32,
                                  [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p,
                                   ctypes.c_int32, ctypes.POINTER(ctypes.c_int)])
        self.from_u = self.function("ucnv_fromUChars", ctypes.c_int32,
                                    [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p,
                                     ctypes.c_int32, ctypes.POINTER(ctypes.c_int)])
        version = (ctypes.c_uint8 * 4)()
        self.function("u_getVersion", None, [ctypes.c_void_p])(version)
        self.version = "%d.%d" % (version[0], version[1])

    def symbol(self, name):
        for candidate in (name + self.suffix, name):
            try:
                return getattr(self.lib, candidate)
            except AttributeError:
                pass
        raise OSError("ICU's library lacks %s" % name)

    def function(self, name, restype, argtypes):
        f = self.symbol(name)
        f.restype = restype
        f.argtypes = argtypes
        return f


def _get():
    global _icu
    if _icu is None:
        _icu = _Icu()
    return _icu


def available():
    try:
        _get()
        return True
    except OSError:
        return False


def version():
    """ICU's version, such as "72.1"."""
    return _get().version


def decode(data):
    """The text ICU's windows-950 reads data as, or None when it holds a
    sequence ICU cannot read (or ends inside a character)."""
    icu = _get()
    room = 2 * len(data) + 2
    out = (ctypes.c_uint16 * room)()
    err = ctypes.c_int(0)
    icu.reset(icu.cnv)
    n = icu.to_u(icu.cnv, out, room, data, len(data), ctypes.byref(err))
    if err.value > 0:
        return None
    return bytes(memoryview(out).cast("B")[:2 * n]).decode("utf-16-le", "surrogatepass")


def encode(text):
    """The bytes ICU's windows-950 writes text as, or None when it has no
    bytes for one of its characters."""
    icu = _get()
    units = text.encode("utf-16-le", "surrogatepass")
    src = (ctypes.c_char * max(len(units), 1)).from_buffer_copy(units or b"\0")
    room = 4 * len(text) + 4
    out = ctypes.create_string_buffer(room)
    err = ctypes.c_int(0)
    icu.reset(icu.cnv)
    n = icu.from_u(icu.cnv, out, room, src, len(units) // 2, ctypes.byref(err))
    if err.value > 0:
        return None
    return out.raw[:n]
