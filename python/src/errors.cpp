#include "python/src/errors.h"

#include <cstring>

namespace big5py {

namespace {

on_error mode_of(const char *errors)
{
    if (errors == nullptr || std::strcmp(errors, "strict") == 0) return on_error::strict;
    if (std::strcmp(errors, "ignore") == 0) return on_error::ignore;
    if (std::strcmp(errors, "replace") == 0) return on_error::replace;
    if (std::strcmp(errors, "hex") == 0) return on_error::hex;
    return on_error::handler;
}

// Checks the handler's answer as Python's codecs do: a pair of the
// replacement and an int position, which may count from the end.
bool read_answer(PyObject *result, bool bytes_allowed, Py_ssize_t length, handler_answer &answer)
{
    PyObject *replacement = nullptr;
    Py_ssize_t resume = 0;
    const bool well_formed = PyTuple_Check(result) && PyTuple_GET_SIZE(result) == 2 &&
                             (PyUnicode_Check(PyTuple_GET_ITEM(result, 0)) ||
                              (bytes_allowed && PyBytes_Check(PyTuple_GET_ITEM(result, 0)))) &&
                             PyLong_Check(PyTuple_GET_ITEM(result, 1));
    if (!well_formed) {
        PyErr_SetString(PyExc_TypeError, bytes_allowed ? "encoding error handler must return (str/bytes, int) tuple"
                                                       : "decoding error handler must return (str, int) tuple");
        Py_DECREF(result);
        return false;
    }
    replacement = PyTuple_GET_ITEM(result, 0);
    resume = PyLong_AsSsize_t(PyTuple_GET_ITEM(result, 1));
    if (resume == -1 && PyErr_Occurred()) {
        Py_DECREF(result);
        return false;
    }
    if (resume < 0) resume += length;
    if (resume < 0 || resume > length) {
        PyErr_Format(PyExc_IndexError, "position %zd from error handler out of bounds", resume);
        Py_DECREF(result);
        return false;
    }
    Py_INCREF(replacement);
    Py_DECREF(result);
    answer.replacement = replacement;
    answer.resume = resume;
    return true;
}

PyObject *encode_error(PyObject *text, Py_ssize_t start, Py_ssize_t end, const char *reason)
{
    return PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", CODEC_NAME, text, start, end, reason);
}

bool ask(PyObject *handler, PyObject *exc, bool bytes_allowed, Py_ssize_t length, handler_answer &answer)
{
    if (exc == nullptr) return false;
    PyObject *result = PyObject_CallOneArg(handler, exc);
    Py_DECREF(exc);
    return result != nullptr && read_answer(result, bytes_allowed, length, answer);
}

void raise(PyObject *exc)
{
    if (exc == nullptr) return;
    PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(exc)), exc);
    Py_DECREF(exc);
}

} // namespace

error_policy::error_policy(const char *errors) : mode_(mode_of(errors)), name_(errors) {}

error_policy::~error_policy()
{
    Py_XDECREF(handler_);
}

PyObject *error_policy::handler()
{
    if (handler_ == nullptr) handler_ = PyCodec_LookupError(name_);
    return handler_;
}

bool ask_encode_handler(PyObject *handler, PyObject *text, Py_ssize_t start, Py_ssize_t end, const char *reason,
                        handler_answer &answer)
{
    return ask(handler, encode_error(text, start, end, reason), true, PyUnicode_GET_LENGTH(text), answer);
}

bool ask_decode_handler(PyObject *handler, const char *data, Py_ssize_t length, Py_ssize_t start, Py_ssize_t end,
                        const char *reason, handler_answer &answer)
{
    return ask(handler, PyUnicodeDecodeError_Create(CODEC_NAME, data, length, start, end, reason), false, length,
               answer);
}

void raise_encode_error(PyObject *text, Py_ssize_t start, Py_ssize_t end, const char *reason)
{
    raise(encode_error(text, start, end, reason));
}

void raise_decode_error(const char *data, Py_ssize_t length, Py_ssize_t start, Py_ssize_t end, const char *reason)
{
    raise(PyUnicodeDecodeError_Create(CODEC_NAME, data, length, start, end, reason));
}

} // namespace big5py
