"""Big5 (traditional Chinese) through the big5iconv engine, as a Python codec.

Importing the package registers the codecs 'big5-gi', 'big5hkscs-gi'
(Big5-HKSCS:2008, with characters beyond U+FFFF and four codes for a
letter and a combining mark: b'\\x88\\x62' is 'Ê\\u0304') and 'cp950-gi'
(Big5 as Windows writes it: b'\\xa3\\xe1' is '€', user-defined characters
in the Private Use Area)::

    import big5iconv
    '中文'.encode('big5-gi')                      # b'\\xa4\\xa4\\xa4\\xe5'
    b'\\xa4\\xa4\\xa4\\xe5'.decode('big5-gi')          # '中文'
    open('notes.txt', encoding='big5-gi')         # text files, read or written in pieces
    codecs.iterencode(pieces, 'big5-gi')          # streams split anywhere

errors= takes Python's names, with the engine's own behaviour behind each:

    'strict'   UnicodeEncodeError / UnicodeDecodeError at the character
    'ignore'   the character is left out
    'replace'  '?' when encoding, U+FFFD when decoding
    'hex'      an escape of the character's bytes: IL--XX for illegal input
               (lone surrogates, U+FFFE and U+FFFF in a str; bytes that are no
               Big5 character), NI--XX for characters that Big5 lacks, the
               four bytes of the character in UCS-4LE (é: NI--E9NI--00NI--00NI--00)

and any other handler that Python knows (codecs.register_error,
'xmlcharrefreplace', 'backslashreplace', 'surrogateescape', ...), which is
called for one character (or one illegal Big5 sequence) at a time.

What errors= cannot say, encode() can: transliteration of characters that
Big5 lacks, and writing the bytes that escapes name (turning decode(...,
'hex') back into the original bytes).
"""

import codecs
import glob
import importlib
import os
import sys
import sysconfig

__version__ = "0.1.0"


def _built_for(directory):
    """What the extensions in directory were built for ('cpython-312-x86_64-linux-gnu', ...)."""
    found = glob.glob(os.path.join(glob.escape(directory), "_big5iconv.*.so"))
    return sorted(os.path.basename(f)[len("_big5iconv."):-len(".so")] for f in found)


def _load_extension():
    """The extension module: in lib/ of the package where pip installed it,
    else beside the package's directory (the CMake build tree and
    installation). Where only one for another interpreter is there, says
    which it was built for."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        return importlib.import_module(__name__ + ".lib._big5iconv")
    except ModuleNotFoundError as e:
        if e.name not in (__name__ + ".lib", __name__ + ".lib._big5iconv"):
            raise
    try:
        import _big5iconv as ext
        return ext
    except ModuleNotFoundError as e:
        if e.name != "_big5iconv":
            raise
    built = _built_for(os.path.join(here, "lib")) + _built_for(os.path.dirname(here))
    this = f"{sys.executable} ({sysconfig.get_config_var('SOABI')})"
    if built:
        raise ImportError(f"big5iconv: its extension was built for {' and '.join(built)}, not for this "
                          f"interpreter, {this}; build it with this one: pip install ./python, or CMake "
                          f"with -DPython3_EXECUTABLE={sys.executable}", name="_big5iconv")
    raise ImportError(f"big5iconv: no extension _big5iconv beside {here} for {this}", name="_big5iconv")


_big5iconv = _load_extension()

__all__ = [
    "CODEC_NAME",
    "HKSCS_CODEC_NAME",
    "CP950_CODEC_NAME",
    "IncrementalDecoder",
    "IncrementalEncoder",
    "StreamReader",
    "StreamWriter",
    "decode",
    "encode",
    "translit_available",
    "__version__",
]

CODEC_NAME = "big5-gi"
HKSCS_CODEC_NAME = "big5hkscs-gi"
CP950_CODEC_NAME = "cp950-gi"

_RESTORE = {"illegal": 1, "unmappable": 2, "both": 3}


def _restore_bits(restore_hex):
    if restore_hex is None or restore_hex is False:
        return 0
    if restore_hex is True:
        return _RESTORE["both"]
    if isinstance(restore_hex, str) and restore_hex in _RESTORE:
        return _RESTORE[restore_hex]
    raise ValueError("restore_hex must be None, True, 'illegal', 'unmappable' or 'both', "
                     f"not {restore_hex!r}")


def encode(text, errors="strict", *, translit=False, restore_hex=None):
    """text in Big5, as bytes.

    errors: as for str.encode(). translit: characters that Big5 lacks are
    transliterated where the transliteration module has a substitute
    ('café ～ €' gives b'cafe \\xa1\\xe3 EUR') and written as '?' where it has
    none; errors= then applies to illegal characters only. restore_hex:
    'illegal' writes the byte that each IL--XX escape of the text names in
    its place, unconverted; 'unmappable' the same for NI--XX; True or 'both'
    for both.
    """
    return _big5iconv.encode(text, errors, translit, _restore_bits(restore_hex))[0]


def decode(data, errors="strict"):
    """Big5 bytes (any bytes-like object) as a str; errors as for bytes.decode()."""
    return _big5iconv.decode(data, errors, True)[0]


def translit_available():
    """Whether the engine found its transliteration module.

    It is lib/big5iconv/translit/cjkv_translit.so.1 of the installation (in a
    build tree: translit/cjkv_translit.so.1 of the build directory), unless
    the build fixed another path. Without it, translit=True writes '?' for every character that Big5 lacks.
    """
    return _big5iconv.translit_available()


class IncrementalEncoder(_big5iconv.Encoder, codecs.IncrementalEncoder):
    """Encodes a text given in pieces; takes encode()'s translit and restore_hex too.

    An escape split between two pieces is still restored, and a letter at
    the end of a piece that a mark may follow in the next (U+00CA, U+00EA in
    big5hkscs-gi) is held for it. getstate() and setstate() carry what is
    held, in the form of CPython's multibyte codecs (an int). One thread at
    a time converts with an encoder; others wait for it.
    """

    # The keyword that picks the code set of the extension's converters:
    # none for big5-gi (_codec's subclasses set theirs).
    _variant = {}

    def __init__(self, errors="strict", *, translit=False, restore_hex=None):
        super().__init__(errors, translit=translit, restore=_restore_bits(restore_hex), **self._variant)


class IncrementalDecoder(_big5iconv.Decoder, codecs.IncrementalDecoder):
    """Decodes Big5 given in pieces split anywhere, even inside a character.

    getstate() is (the bytes of an unfinished character, a flag that
    setstate() sets and nothing else reads), as for CPython's multibyte
    codecs. One thread at a time converts with a decoder; others wait for it.
    """

    _variant = {}

    def __init__(self, errors="strict"):
        super().__init__(errors, **self._variant)


class StreamWriter(codecs.StreamWriter):
    _encode = staticmethod(_big5iconv.codec_encode)

    def encode(self, input, errors="strict"):
        return self._encode(input, errors)


class StreamReader(codecs.StreamReader):
    """read(None) reads everything; bytes of an unfinished character at the
    end of the stream are an error ("incomplete multibyte sequence")."""

    _variant = {}

    def read(self, size=-1, chars=-1, firstline=False):
        return super().read(-1 if size is None else size, -1 if chars is None else chars, firstline)

    def decode(self, input, errors="strict"):
        # codecs.StreamReader.read hands in its undecoded bytes alone once
        # the stream has no more: the end of the stream.
        at_end = len(input) != 0 and len(input) == len(self.bytebuffer)
        return _big5iconv.decode(input, errors, at_end, **self._variant)


def _codec(name, prefix="", variant=None):
    """The CodecInfo of a codec. big5-gi's has the four classes above; another
    code set's (variant: its keyword, {'hkscs': True} or {'cp950': True})
    has subclasses of them named prefix + their names, which hand the keyword
    to the extension's converters."""
    suffix = "".join("_" + k for k in variant or {})
    encode, decode = getattr(_big5iconv, "codec_encode" + suffix), getattr(_big5iconv, "codec_decode" + suffix)
    classes = [IncrementalEncoder, IncrementalDecoder, StreamWriter, StreamReader]
    if variant:
        own = {"_variant": variant, "_encode": staticmethod(encode), "__module__": __name__}
        classes = [type(prefix + c.__name__, (c,), dict(own, __qualname__=prefix + c.__name__)) for c in classes]
    return codecs.CodecInfo(name=name, encode=encode, decode=decode, incrementalencoder=classes[0],
                            incrementaldecoder=classes[1], streamwriter=classes[2], streamreader=classes[3])


def _classes(info):
    return info.incrementalencoder, info.incrementaldecoder, info.streamwriter, info.streamreader


_CODEC_INFO = _codec(CODEC_NAME)
_HKSCS_CODEC_INFO = _codec(HKSCS_CODEC_NAME, "Hkscs", {"hkscs": True})
HkscsIncrementalEncoder, HkscsIncrementalDecoder, HkscsStreamWriter, HkscsStreamReader = _classes(_HKSCS_CODEC_INFO)
_CP950_CODEC_INFO = _codec(CP950_CODEC_NAME, "Cp950", {"cp950": True})
Cp950IncrementalEncoder, Cp950IncrementalDecoder, Cp950StreamWriter, Cp950StreamReader = _classes(_CP950_CODEC_INFO)

_CODECS = {"big5_gi": _CODEC_INFO, "big5hkscs_gi": _HKSCS_CODEC_INFO, "cp950_gi": _CP950_CODEC_INFO}


def _search(name):
    # codecs.lookup() hands in the name in lower case, with '-' and ' ' as '_'.
    return _CODECS.get(name)


codecs.register(_search)


def _hex_escapes(exc):
    """errors='hex' for the codecs other than big5-gi, in the same format."""
    if isinstance(exc, UnicodeEncodeError):
        out = []
        for ch in exc.object[exc.start:exc.end]:
            cp = ord(ch)
            prefix = "IL--" if 0xD800 <= cp <= 0xDFFF or cp in (0xFFFE, 0xFFFF) else "NI--"
            out.extend(f"{prefix}{b:02X}" for b in cp.to_bytes(4, "little"))
        return "".join(out), exc.end
    if isinstance(exc, UnicodeDecodeError):
        return "".join(f"IL--{b:02X}" for b in exc.object[exc.start:exc.end]), exc.end
    raise exc


# big5-gi writes its escapes itself; the name is registered as well so that
# Python accepts errors='hex' where it checks the name beforehand (open() and
# str.encode() in development mode), unless something else has taken it.
try:
    codecs.lookup_error("hex")
except LookupError:
    codecs.register_error("hex", _hex_escapes)
