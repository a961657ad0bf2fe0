// The extension module _big5iconv: the functions and the type that
// the package's codec is made of (big5iconv/__init__.py documents them for
// users).

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cerrno>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "generic_iconv/accelerator.h"
#include "python/src/decode.h"
#include "python/src/encode.h"
#include "python/src/engine_state.h"
#include "python/src/incremental.h"

namespace {

using namespace big5py;

// Returns nullptr with an exception set, so a caller can return its result directly. It reads
// errno, so it has to come straight after the failed call, before anything else can overwrite that
// value. ENOMEM is taken out first because PyErr_SetFromErrno would raise it as OSError, not
// MemoryError.
PyObject *set_errno_error()
{
    return errno == ENOMEM ? PyErr_NoMemory() : PyErr_SetFromErrno(PyExc_OSError);
}

// The pair (result, length) that a codec function returns; takes result.
PyObject *with_length(PyObject *result, Py_ssize_t length)
{
    // A failed conversion passes through with its exception untouched, which lets callers nest the
    // conversion call in the argument list. The length is then ignored.
    if (result == nullptr) return nullptr;
    PyObject *n = PyLong_FromSsize_t(length);
    // PyTuple_Pack takes references of its own, so both local ones are dropped below whether or
    // not the pair was made. If the int could not be made, result is still released.
    PyObject *pair = n == nullptr ? nullptr : PyTuple_Pack(2, result, n);
    Py_DECREF(result);
    Py_XDECREF(n);
    return pair;
}

PyDoc_STRVAR(encode_doc, "encode(text, errors=None, translit=False, restore=0, by_index=True) -> (bytes, len(text))\n\n"
                         "The codec's encoder: all of text in Big5. by_index=False converts every character "
                         "through\nthe engine, which otherwise leaves the common characters of a narrow str to "
                         "the index\n(the same bytes: the tests compare them).");

PyObject *encode(PyObject *, PyObject *args, PyObject *kwargs)
{
    // The order here has to match the format string: z lets errors be None, which gives nullptr,
    // and $ makes hkscs and cp950 keyword-only. A sixth positional argument therefore raises
    // TypeError.
    static const char *keywords[] = {"text", "errors", "translit", "restore", "by_index", "hkscs", "cp950", nullptr};
    PyObject *text = nullptr;
    const char *errors = nullptr;
    // The parser leaves a variable alone when its argument is not given, so these initial values
    // are the defaults.
    int translit = 0, restore = 0, by_index = 1, hkscs = 0, cp950 = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U|zpip$pp:encode", const_cast<char **>(keywords), &text, &errors,
                                     &translit, &restore, &by_index, &hkscs, &cp950))
        return nullptr;
    encode_options options;
    options.translit = translit != 0;
    options.by_index = by_index != 0;
    options.set = code_set_of(hkscs, cp950);
    // A false return ends the call before any text is converted. The exception has to come from
    // restore_flags(), as none is set here.
    if (!restore_flags(restore, &options.restore)) return nullptr;
    // The length counts characters of the str, not bytes of the result: two characters of two
    // bytes each in Big5 give 2, not 4.
    return with_length(encode_to_bytes(text, errors, options), PyUnicode_GET_LENGTH(text));
}

// The codec's own entry points, called for every str.encode() and
// bytes.decode(): (text, errors=None), by position only, without the cost
// of parsing keywords.
bool codec_arguments(const char *name, PyObject *const *args, Py_ssize_t nargs, const char **errors)
{
    // METH_FASTCALL hands over a bare array with its count unchecked, so this test must come
    // before args[0] or args[1] is read. The type of args[0] is left to the callers, as one needs
    // a str and the other a buffer.
    if (nargs < 1 || nargs > 2) {
        PyErr_Format(PyExc_TypeError, "%s() takes 1 or 2 arguments (%zd given)", name, nargs);
        return false;
    }
    *errors = nullptr;
    // A missing argument and None both leave *errors at nullptr, the same value that encode() and
    // decode() pass on for None.
    if (nargs == 2 && args[1] != Py_None) {
        if (!PyUnicode_Check(args[1])) {
            PyErr_Format(PyExc_TypeError, "%s() argument 2 must be str or None, not %.50s", name,
                         Py_TYPE(args[1])->tp_name);
            return false;
        }
        *errors = PyUnicode_AsUTF8(args[1]);
        // This fails for a str that has no UTF-8 form, such as one with a lone surrogate. On
        // success the text belongs to args[1], so it is not freed and is valid as long as that str
        // lives.
        if (*errors == nullptr) return false;
    }
    return true;
}

PyDoc_STRVAR(codec_encode_doc, "codec_encode(text, errors=None, /) -> (bytes, len(text))\n\n"
                               "encode() as the codec calls it.");

// The code set is a template argument because these entry points take no keywords to choose it by;
// module_methods lists one instantiation for each set.
template <code_set set> PyObject *codec_encode(PyObject *, PyObject *const *args, Py_ssize_t nargs)
{
    const char *errors = nullptr;
    if (!codec_arguments("codec_encode", args, nargs, &errors)) return nullptr;
    // PyUnicode_GET_LENGTH below does not check its argument, so anything but a str has to be
    // turned away here.
    if (!PyUnicode_Check(args[0])) {
        PyErr_Format(PyExc_TypeError, "codec_encode() argument 1 must be str, not %.50s", Py_TYPE(args[0])->tp_name);
        return nullptr;
    }
    // Only the set is changed. The other options keep the defaults of encode_options, so
    // transliteration and restoring cannot be asked for through this entry point.
    encode_options options;
    options.set = set;
    return with_length(encode_to_bytes(args[0], errors, options), PyUnicode_GET_LENGTH(args[0]));
}

PyDoc_STRVAR(codec_decode_doc, "codec_decode(data, errors=None, /) -> (str, len(data))\n\n"
                               "decode() as the codec calls it: the whole of data.");
PyDoc_STRVAR(codec_encode_hkscs_doc, "codec_encode_hkscs(text, errors=None, /) -> (bytes, len(text))\n\n"
                                     "codec_encode() of big5hkscs-gi.");
PyDoc_STRVAR(codec_decode_hkscs_doc, "codec_decode_hkscs(data, errors=None, /) -> (str, len(data))\n\n"
                                     "codec_decode() of big5hkscs-gi.");
PyDoc_STRVAR(codec_encode_cp950_doc, "codec_encode_cp950(text, errors=None, /) -> (bytes, len(text))\n\n"
                                     "codec_encode() of cp950-gi.");
PyDoc_STRVAR(codec_decode_cp950_doc, "codec_decode_cp950(data, errors=None, /) -> (str, len(data))\n\n"
                                     "codec_decode() of cp950-gi.");

template <code_set set> PyObject *codec_decode(PyObject *, PyObject *const *args, Py_ssize_t nargs)
{
    const char *errors = nullptr;
    if (!codec_arguments("codec_decode", args, nargs, &errors)) return nullptr;
    Py_buffer data;
    // Takes any object that offers contiguous bytes, such as bytes, bytearray or memoryview; a str
    // raises TypeError. While the buffer is held, a bytearray cannot be resized under the decoder.
    if (PyObject_GetBuffer(args[0], &data, PyBUF_SIMPLE) != 0) return nullptr;
    Py_ssize_t consumed = 0;
    // The first true is final, so an unfinished character at the end is not left for a later call;
    // the second is by_index.
    PyObject *text = decode_bytes(static_cast<const char *>(data.buf), data.len, errors, true, &consumed, true, set);
    PyBuffer_Release(&data);
    return with_length(text, consumed);
}

PyDoc_STRVAR(decode_doc, "decode(data, errors=None, final=True, by_index=True) -> (str, bytes consumed)\n\n"
                         "The codec's decoder. Without final, an unfinished character at the end is\n"
                         "not consumed. by_index=False decodes every character through the engine, which\n"
                         "otherwise runs the kernel into the str for the common ones (the same str: the tests compare them).");

PyObject *decode(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"data", "errors", "final", "by_index", "hkscs", "cp950", nullptr};
    Py_buffer data;
    const char *errors = nullptr;
    int final = 1, by_index = 1, hkscs = 0, cp950 = 0;
    // When parsing fails after y* has filled data, the parser releases the buffer itself, so the
    // early return must not do so.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|zpp$pp:decode", const_cast<char **>(keywords), &data, &errors,
                                     &final, &by_index, &hkscs, &cp950))
        return nullptr;
    // With final=False this can be less than the input: for A4 40 A4 the pair holds one character
    // and 2, and the caller has to pass the last byte again with what follows.
    Py_ssize_t consumed = 0;
    PyObject *text = decode_bytes(static_cast<const char *>(data.buf), data.len, errors, final != 0, &consumed,
                                  by_index != 0, code_set_of(hkscs, cp950));
    PyBuffer_Release(&data);
    return with_length(text, consumed);
}

PyDoc_STRVAR(translit_available_doc, "translit_available() -> bool\n\n"
                                     "Whether the engine found its transliteration module.");

PyObject *translit_available(PyObject *, PyObject *)
{
    // Asks in the direction to Big5, as translit is an option of encoding only.
    state_lease lease(direction::to_big5);
    if (lease.get() == nullptr) return set_errno_error();
    return PyBool_FromLong(lease.get()->can_transliterate());
}

PyDoc_STRVAR(kernels_doc, "kernels() -> {'encode': name, 'decode': name}\n\n"
                          "The kernel that the engine of this extension takes for the text of each direction on "
                          "this CPU\n('scalar', 'sse2', 'avx2' ...), None where it takes the general path.");

PyObject *kernels(PyObject *, PyObject *)
{
    PyObject *d = PyDict_New();
    if (d == nullptr) return nullptr;
    const struct {
        const char *direction;
        const encoding_desc *from, *to;
    } pairs[] = {{"encode", &ucs4le_desc, &big5_desc}, {"decode", &big5_desc, &ucs4le_desc}};
    for (const auto &p : pairs) {
        const gi_accelerator *a = gi_module_accelerator(p.from, p.to);
        // Both branches give a reference of our own, so the release at the end of the loop is
        // right for None too.
        PyObject *name = a != nullptr ? PyUnicode_FromString(a->name) : Py_NewRef(Py_None);
        // The dict takes its own reference to name. On failure name may be nullptr, hence
        // Py_XDECREF, and the partly filled dict is dropped.
        if (name == nullptr || PyDict_SetItemString(d, p.direction, name) < 0) {
            Py_XDECREF(name);
            Py_DECREF(d);
            return nullptr;
        }
        Py_DECREF(name);
    }
    return d;
}

// The flags decide which signature CPython calls through the cast pointer, and the casts keep the
// compiler from checking it. A function whose parameters change needs its flags changed with it.
PyMethodDef module_methods[] = {
    {"encode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(encode)), METH_VARARGS | METH_KEYWORDS,
     encode_doc},
    {"decode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(decode)), METH_VARARGS | METH_KEYWORDS,
     decode_doc},
    {"codec_encode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(codec_encode<code_set::big5>)),
     METH_FASTCALL, codec_encode_doc},
    {"codec_decode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(codec_decode<code_set::big5>)),
     METH_FASTCALL, codec_decode_doc},
    {"codec_encode_hkscs", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(codec_encode<code_set::hkscs>)),
     METH_FASTCALL, codec_encode_hkscs_doc},
    {"codec_decode_hkscs", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(codec_decode<code_set::hkscs>)),
     METH_FASTCALL, codec_decode_hkscs_doc},
    {"codec_encode_cp950", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(codec_encode<code_set::cp950>)),
     METH_FASTCALL, codec_encode_cp950_doc},
    {"codec_decode_cp950", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(codec_decode<code_set::cp950>)),
     METH_FASTCALL, codec_decode_cp950_doc},
    {"translit_available", translit_available, METH_NOARGS, translit_available_doc},
    {"kernels", kernels, METH_NOARGS, kernels_doc},
    {nullptr, nullptr, 0, nullptr},
};

// The size -1 says that the module keeps its state in globals and has no per-module memory.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_big5iconv",
    PyDoc_STR("Big5 through the big5iconv engine; see the package big5iconv."),
    -1,
    module_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// The import system looks this function up by name: PyInit_ followed by the module's name, so the
// two change together.
PyMODINIT_FUNC PyInit__big5iconv(void)
{
    PyObject *m = PyModule_Create(&module_def);
    if (m == nullptr) return nullptr;
    // A module without both types is not handed out: it is dropped, and the exception already set
    // reaches the import statement.
    if (!big5py::add_incremental_types(m)) {
        Py_DECREF(m);
        return nullptr;
    }
    return m;
}
