// The types Encoder and Decoder: the incremental encoder and decoder of the
// codec, with the interface of CPython's multibyte codecs (errors as an
// attribute that must be a str and cannot be deleted, getstate() and
// setstate() in their formats). Each is used by one thread at a time: a
// second waits (object_lock.h), since the conversion lets the GIL go for
// long texts.

#include "python/src/incremental.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "python/src/decode.h"
#include "python/src/encode.h"
#include "python/src/engine_state.h"
#include "python/src/gil.h"
#include "python/src/object_lock.h"

namespace big5py {

namespace {

// CPython's limits on the pending characters (bytes of UTF-8) and pending
// bytes that a state may carry.
constexpr Py_ssize_t ENCODER_PENDING_MAX = 8;
constexpr Py_ssize_t DECODER_PENDING_MAX = 8;

// What both types share: errors and the lock.
struct codec_object {
    PyObject_HEAD
    PyObject *errors; // a str
    object_lock lock;
};

int init_common(codec_object *self)
{
    self->errors = PyUnicode_FromString("strict");
    return self->errors != nullptr && self->lock.open() ? 0 : -1;
}

void dealloc_common(codec_object *self)
{
    Py_XDECREF(self->errors);
    self->lock.close();
}

PyObject *get_errors(PyObject *obj, void *)
{
    return Py_NewRef(reinterpret_cast<codec_object *>(obj)->errors);
}

int set_errors(PyObject *obj, PyObject *value, void *)
{
    auto *self = reinterpret_cast<codec_object *>(obj);
    if (value == nullptr) {
        PyErr_SetString(PyExc_AttributeError, "cannot delete attribute");
        return -1;
    }
    if (!PyUnicode_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "errors must be a string");
        return -1;
    }
    Py_SETREF(self->errors, Py_NewRef(value));
    return 0;
}

// errors= of a constructor: a str, or None for strict.
bool take_errors(codec_object *self, PyObject *errors)
{
    if (errors == nullptr || errors == Py_None) return true;
    return set_errors(reinterpret_cast<PyObject *>(self), errors, nullptr) == 0;
}

PyGetSetDef codec_getset[] = {
    {"errors", get_errors, set_errors, PyDoc_STR("how errors are handled, as errors= of str.encode()"), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject *errno_error()
{
    return errno == ENOMEM ? PyErr_NoMemory() : PyErr_SetFromErrno(PyExc_OSError);
}

// --- Encoder -----------------------------------------------------------------

struct encoder_object {
    codec_object base;
    engine_state *state;
    encode_options options;
};

PyObject *encoder_new(PyTypeObject *type, PyObject *, PyObject *)
{
    auto *self = reinterpret_cast<encoder_object *>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    if (init_common(&self->base) < 0) {
        Py_DECREF(self);
        return nullptr;
    }
    self->state = engine_state::open(direction::to_big5);
    if (self->state == nullptr) {
        errno_error();
        Py_DECREF(self);
        return nullptr;
    }
    return reinterpret_cast<PyObject *>(self);
}

// Encoder(errors='strict', *, translit=False, restore=0, hkscs=False, cp950=False)
int encoder_init(PyObject *obj, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"errors", "translit", "restore", "hkscs", "cp950", nullptr};
    auto *self = reinterpret_cast<encoder_object *>(obj);
    PyObject *errors = nullptr;
    int translit = 0, restore = 0, hkscs = 0, cp950 = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O$pipp:Encoder", const_cast<char **>(keywords), &errors,
                                     &translit, &restore, &hkscs, &cp950))
        return -1;
    if (!take_errors(&self->base, errors)) return -1;
    self->options.translit = translit != 0;
    const code_set set = code_set_of(hkscs, cp950);
    if (set != self->state->set()) {
        engine_state *fresh = engine_state::open(direction::to_big5, set);
        if (fresh == nullptr) {
            errno_error();
            return -1;
        }
        delete self->state;
        self->state = fresh;
        self->options.set = set;
    }
    return restore_flags(restore, &self->options.restore) ? 0 : -1;
}

void encoder_dealloc(PyObject *obj)
{
    auto *self = reinterpret_cast<encoder_object *>(obj);
    delete self->state;
    dealloc_common(&self->base);
    PyTypeObject *type = Py_TYPE(obj);
    type->tp_free(obj);
    Py_DECREF(type); // instances of a heap type hold a reference to it
}

PyObject *encoder_encode(PyObject *obj, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"input", "final", nullptr};
    auto *self = reinterpret_cast<encoder_object *>(obj);
    PyObject *text = nullptr;
    int final = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U|p:encode", const_cast<char **>(keywords), &text, &final))
        return nullptr;
    object_guard guard(self->base.lock);
    if (!guard.entered()) return nullptr;
    // A reference of its own: another thread may set errors while this one
    // converts without the GIL.
    PyObject *errors = Py_NewRef(self->base.errors);
    const char *name = PyUnicode_AsUTF8(errors);
    PyObject *bytes = name == nullptr ? nullptr : encode_piece(*self->state, text, name, self->options, final != 0);
    Py_DECREF(errors);
    return bytes;
}

PyObject *encoder_reset(PyObject *obj, PyObject *)
{
    auto *self = reinterpret_cast<encoder_object *>(obj);
    object_guard guard(self->base.lock);
    if (!guard.entered()) return nullptr;
    if (!self->state->discard()) return errno_error();
    Py_RETURN_NONE;
}

// The state as CPython's multibyte encoders give it: an int whose bytes,
// least significant first, are the length of the pending characters in
// UTF-8, those bytes, and eight bytes of the encoder's own state (always 0
// here). The pending characters are those the engine holds back: the start
// of an escape to restore, or (big5hkscs-gi) a letter that a combining mark
// in the next piece would make one code with. The engine holds one kind at
// a time.
PyObject *encoder_getstate(PyObject *obj, PyObject *)
{
    auto *self = reinterpret_cast<encoder_object *>(obj);
    object_guard guard(self->base.lock);
    if (!guard.entered()) return nullptr;
    const conv_state &st = self->state->st;
    const bool escape = st.hex_len != 0;
    const inc *pending = escape ? st.hex_buf : st.comp_buf;
    const size_t pending_len = escape ? st.hex_len : st.comp_len;
    if (pending_len == 0) return PyLong_FromLong(0);
    PyObject *held = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, pending, static_cast<Py_ssize_t>(pending_len));
    if (held == nullptr) return nullptr;
    Py_ssize_t n = 0;
    const char *utf8 = PyUnicode_AsUTF8AndSize(held, &n);
    PyObject *state = nullptr;
    if (utf8 != nullptr && n <= ENCODER_PENDING_MAX) {
        unsigned char raw[1 + ENCODER_PENDING_MAX + 8] = {};
        raw[0] = static_cast<unsigned char>(n);
        std::memcpy(raw + 1, utf8, static_cast<size_t>(n));
        state = _PyLong_FromByteArray(raw, sizeof raw, 1, 0);
    } else if (utf8 != nullptr) {
        PyErr_SetString(PyExc_UnicodeError, "pending buffer too large");
    }
    Py_DECREF(held);
    return state;
}

// The state from getstate(): the encoder starts afresh and is handed the
// pending characters again, which it holds back as before.
PyObject *encoder_setstate(PyObject *obj, PyObject *arg)
{
    auto *self = reinterpret_cast<encoder_object *>(obj);
    if (!PyLong_Check(arg)) {
        PyErr_Format(PyExc_TypeError, "setstate() argument must be int, not %.50s", Py_TYPE(arg)->tp_name);
        return nullptr;
    }
    unsigned char raw[1 + ENCODER_PENDING_MAX + 8];
    if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject *>(arg), raw, sizeof raw, 1, 0) < 0) return nullptr;
    if (raw[0] > ENCODER_PENDING_MAX) {
        PyErr_SetString(PyExc_UnicodeError, "pending buffer too large");
        return nullptr;
    }
    PyObject *pending = PyUnicode_DecodeUTF8(reinterpret_cast<const char *>(raw + 1), raw[0], "strict");
    if (pending == nullptr) return nullptr;
    object_guard guard(self->base.lock);
    PyObject *rest = nullptr;
    if (!guard.entered()) {
    } else if (!self->state->discard()) {
        errno_error();
    } else {
        rest = encode_piece(*self->state, pending, "strict", self->options, false);
    }
    Py_DECREF(pending);
    if (rest == nullptr) return nullptr;
    const bool held = PyBytes_GET_SIZE(rest) == 0;
    Py_DECREF(rest);
    if (!held) {
        self->state->discard();
        PyErr_SetString(PyExc_ValueError, "setstate(): the encoder would not hold the pending characters back");
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyMethodDef encoder_methods[] = {
    {"encode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(encoder_encode)),
     METH_VARARGS | METH_KEYWORDS, PyDoc_STR("encode(input, final=False) -> bytes: the next piece of the text")},
    {"reset", encoder_reset, METH_NOARGS, PyDoc_STR("reset(): forgets what the last piece left unfinished")},
    {"getstate", encoder_getstate, METH_NOARGS, PyDoc_STR("getstate() -> int")},
    {"setstate", encoder_setstate, METH_O, PyDoc_STR("setstate(state): a state from getstate()")},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot encoder_slots[] = {
    {Py_tp_new, reinterpret_cast<void *>(encoder_new)},
    {Py_tp_init, reinterpret_cast<void *>(encoder_init)},
    {Py_tp_dealloc, reinterpret_cast<void *>(encoder_dealloc)},
    {Py_tp_methods, encoder_methods},
    {Py_tp_getset, codec_getset},
    {Py_tp_doc, const_cast<char *>("Encoder(errors='strict', *, translit=False, restore=0): str to Big5 in pieces.")},
    {0, nullptr},
};

PyType_Spec encoder_spec = {
    "_big5iconv.Encoder", sizeof(encoder_object), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, encoder_slots,
};

// --- Decoder -----------------------------------------------------------------

// The decoder keeps the bytes of an unfinished character between pieces (the
// engine keeps nothing between Big5 characters), and the flag of
// setstate(), which it hands back unchanged (reset() leaves it too). It
// keeps the GIL while it decodes, as CPython's decoders do: io.TextIOWrapper,
// reading, keeps decoded text of its own around each call, and threads
// reading one file lost much more text when they could interleave there
// too (the file's own reads let the GIL go, so it is never quite safe).
struct decoder_object {
    codec_object base;
    char pending[DECODER_PENDING_MAX];
    Py_ssize_t pending_len;
    PyObject *flag; // an int
    code_set set;
};

PyObject *decoder_new(PyTypeObject *type, PyObject *, PyObject *)
{
    auto *self = reinterpret_cast<decoder_object *>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    self->pending_len = 0;
    self->set = code_set::big5;
    self->flag = PyLong_FromLong(0);
    if (self->flag == nullptr || init_common(&self->base) < 0) {
        Py_DECREF(self);
        return nullptr;
    }
    return reinterpret_cast<PyObject *>(self);
}

// Decoder(errors='strict', *, hkscs=False, cp950=False)
int decoder_init(PyObject *obj, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"errors", "hkscs", "cp950", nullptr};
    PyObject *errors = nullptr;
    int hkscs = 0, cp950 = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O$pp:Decoder", const_cast<char **>(keywords), &errors, &hkscs,
                                     &cp950))
        return -1;
    auto *self = reinterpret_cast<decoder_object *>(obj);
    self->set = code_set_of(hkscs, cp950);
    return take_errors(&self->base, errors) ? 0 : -1;
}

void decoder_dealloc(PyObject *obj)
{
    auto *self = reinterpret_cast<decoder_object *>(obj);
    Py_XDECREF(self->flag);
    dealloc_common(&self->base);
    PyTypeObject *type = Py_TYPE(obj);
    type->tp_free(obj);
    Py_DECREF(type);
}

// The pending bytes followed by the piece: the piece itself when nothing is
// pending, else a copy (a few bytes more than the piece).
class joined_input {
public:
    joined_input(const char *pending, Py_ssize_t pending_len, const Py_buffer &piece)
    {
        if (pending_len == 0) {
            data_ = static_cast<const char *>(piece.buf);
            len_ = piece.len;
            return;
        }
        copy_ = PyBytes_FromStringAndSize(nullptr, pending_len + piece.len);
        if (copy_ == nullptr) return;
        char *p = PyBytes_AS_STRING(copy_);
        std::memcpy(p, pending, static_cast<size_t>(pending_len));
        std::memcpy(p + pending_len, piece.buf, static_cast<size_t>(piece.len));
        data_ = p;
        len_ = pending_len + piece.len;
    }
    ~joined_input() { Py_XDECREF(copy_); }
    joined_input(const joined_input &) = delete;
    joined_input &operator=(const joined_input &) = delete;

    // nullptr with MemoryError set.
    const char *data() const { return data_; }
    Py_ssize_t size() const { return len_; }

private:
    PyObject *copy_ = nullptr;
    const char *data_ = nullptr;
    Py_ssize_t len_ = 0;
};

PyObject *decoder_decode(PyObject *obj, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"input", "final", nullptr};
    auto *self = reinterpret_cast<decoder_object *>(obj);
    Py_buffer piece;
    int final = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|p:decode", const_cast<char **>(keywords), &piece, &final))
        return nullptr;
    PyObject *text = nullptr;
    {
        object_guard guard(self->base.lock);
        PyObject *errors = guard.entered() ? Py_NewRef(self->base.errors) : nullptr;
        const char *name = errors == nullptr ? nullptr : PyUnicode_AsUTF8(errors);
        const joined_input in(self->pending, self->pending_len, piece);
        if (name != nullptr && in.data() != nullptr) {
            Py_ssize_t consumed = 0;
            const keep_gil atomic;
            text = decode_bytes(in.data(), in.size(), name, final != 0, &consumed, true, self->set);
            // After an error the pending bytes stay as they were, as in
            // CPython's decoders.
            const Py_ssize_t left = in.size() - consumed;
            if (text != nullptr && left > DECODER_PENDING_MAX) {
                Py_CLEAR(text);
                PyErr_SetString(PyExc_UnicodeError, "pending buffer overflow");
            } else if (text != nullptr) {
                std::memmove(self->pending, in.data() + consumed, static_cast<size_t>(left));
                self->pending_len = left;
            }
        } else if (name != nullptr) {
            PyErr_NoMemory();
        }
        Py_XDECREF(errors);
    }
    PyBuffer_Release(&piece);
    return text;
}

PyObject *decoder_reset(PyObject *obj, PyObject *)
{
    auto *self = reinterpret_cast<decoder_object *>(obj);
    object_guard guard(self->base.lock);
    if (!guard.entered()) return nullptr;
    // The flag stays, as with CPython's Big5 decoder, which has no state
    // of its own to reset.
    self->pending_len = 0;
    Py_RETURN_NONE;
}

// (pending bytes, flag), as CPython's multibyte decoders give it.
PyObject *decoder_getstate(PyObject *obj, PyObject *)
{
    auto *self = reinterpret_cast<decoder_object *>(obj);
    object_guard guard(self->base.lock);
    if (!guard.entered()) return nullptr;
    PyObject *pending = PyBytes_FromStringAndSize(self->pending, self->pending_len);
    if (pending == nullptr) return nullptr;
    PyObject *state = PyTuple_Pack(2, pending, self->flag);
    Py_DECREF(pending);
    return state;
}

PyObject *decoder_setstate(PyObject *obj, PyObject *arg)
{
    auto *self = reinterpret_cast<decoder_object *>(obj);
    PyObject *pending = nullptr, *flag = nullptr;
    if (!PyTuple_Check(arg)) {
        PyErr_SetString(PyExc_TypeError, "setstate(): illegal state argument");
        return nullptr;
    }
    if (!PyArg_ParseTuple(arg, "SO!;setstate(): illegal state argument", &pending, &PyLong_Type, &flag))
        return nullptr;
    // The flag as CPython keeps it: eight bytes, not negative.
    unsigned char raw[8];
    if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject *>(flag), raw, sizeof raw, 1, 0) < 0) return nullptr;
    if (PyBytes_GET_SIZE(pending) > DECODER_PENDING_MAX) {
        PyErr_SetString(PyExc_UnicodeError, "pending buffer too large");
        return nullptr;
    }
    object_guard guard(self->base.lock);
    if (!guard.entered()) return nullptr;
    self->pending_len = PyBytes_GET_SIZE(pending);
    std::memcpy(self->pending, PyBytes_AS_STRING(pending), static_cast<size_t>(self->pending_len));
    Py_SETREF(self->flag, Py_NewRef(flag));
    Py_RETURN_NONE;
}

PyMethodDef decoder_methods[] = {
    {"decode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(decoder_decode)),
     METH_VARARGS | METH_KEYWORDS, PyDoc_STR("decode(input, final=False) -> str: the next piece of the bytes")},
    {"reset", decoder_reset, METH_NOARGS, PyDoc_STR("reset(): forgets the bytes of an unfinished character")},
    {"getstate", decoder_getstate, METH_NOARGS, PyDoc_STR("getstate() -> (pending bytes, flag)")},
    {"setstate", decoder_setstate, METH_O, PyDoc_STR("setstate((pending bytes, flag))")},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot decoder_slots[] = {
    {Py_tp_new, reinterpret_cast<void *>(decoder_new)},
    {Py_tp_init, reinterpret_cast<void *>(decoder_init)},
    {Py_tp_dealloc, reinterpret_cast<void *>(decoder_dealloc)},
    {Py_tp_methods, decoder_methods},
    {Py_tp_getset, codec_getset},
    {Py_tp_doc, const_cast<char *>("Decoder(errors='strict'): Big5 to str in pieces split anywhere.")},
    {0, nullptr},
};

PyType_Spec decoder_spec = {
    "_big5iconv.Decoder", sizeof(decoder_object), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, decoder_slots,
};

} // namespace

bool add_incremental_types(PyObject *module)
{
    for (PyType_Spec *spec : {&encoder_spec, &decoder_spec}) {
        PyObject *type = PyType_FromSpec(spec);
        const int added = type == nullptr ? -1 : PyModule_AddType(module, reinterpret_cast<PyTypeObject *>(type));
        Py_XDECREF(type);
        if (added < 0) return false;
    }
    return true;
}

} // namespace big5py
