/*
 * Maps an errors= name to a mode and does the Python side of error handling. raise and ask both
 * get their exception from at, which keeps one object per text and moves it from error to error.
 * ask passes the handler's result to read_answer, which uses up that reference and fills the
 * answer only on success. A non-null text_ marks encoding, a null one decoding. All of it but the
 * name matching calls the Python C API, so the GIL must be held.
 */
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
    // Nothing is looked up yet, so an unknown name raises LookupError only once handler() is
    // called.
    return on_error::handler;
}

// Checks the handler's answer as Python's codecs do: a pair of the
// replacement and an int position, which may count from the end.
bool read_answer(PyObject *result, bool bytes_allowed, Py_ssize_t length, handler_answer &answer)
{
    PyObject *replacement = nullptr;
    Py_ssize_t resume = 0;
    // The order matters: PyTuple_GET_ITEM checks nothing itself, so type and size are tested
    // first.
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
    // A position beyond what a Py_ssize_t holds is out of bounds as well.
    const bool overflow = resume == -1 && PyErr_Occurred() != nullptr && PyErr_ExceptionMatches(PyExc_OverflowError);
    if (overflow) PyErr_Clear();
    if (resume == -1 && PyErr_Occurred()) {
        Py_DECREF(result);
        return false;
    }
    // With length 10, -3 becomes 7, while -11 becomes -1 and is refused below. 10 itself is
    // accepted and means the end of the text.
    if (resume < 0 && !overflow) resume += length;
    if (overflow || resume < 0 || resume > length) {
        PyErr_Format(PyExc_IndexError, "position %zd from error handler out of bounds", resume);
        Py_DECREF(result);
        return false;
    }
    // The tuple owns the replacement, so a reference is taken before the tuple is released.
    Py_INCREF(replacement);
    Py_DECREF(result);
    answer.replacement = replacement;
    answer.resume = resume;
    return true;
}

} // namespace

// Only the pointer is kept, so the string must outlive the policy.
error_policy::error_policy(const char *errors) : mode_(mode_of(errors)), name_(errors) {}

error_policy::~error_policy()
{
    Py_XDECREF(handler_);
}

PyObject *error_policy::handler()
{
    // A failed lookup leaves handler_ null, and the next call tries again.
    if (handler_ == nullptr) handler_ = PyCodec_LookupError(name_);
    return handler_;
}

PyObject *codec_error::at(Py_ssize_t start, Py_ssize_t end, const char *reason)
{
    if (exc_ == nullptr) {
        exc_ = text_ != nullptr ? PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", codec_, text_, start,
                                                        end, reason)
                                : PyUnicodeDecodeError_Create(codec_, data_, length_, start, end, reason);
        reason_ = reason;
        return exc_;
    }
    const bool encoding = text_ != nullptr;
    if ((encoding ? PyUnicodeEncodeError_SetStart(exc_, start) : PyUnicodeDecodeError_SetStart(exc_, start)) != 0 ||
        (encoding ? PyUnicodeEncodeError_SetEnd(exc_, end) : PyUnicodeDecodeError_SetEnd(exc_, end)) != 0)
        return nullptr;
    // Compares addresses, not text, so a reason's characters must not change between calls.
    if (reason != reason_) {
        if ((encoding ? PyUnicodeEncodeError_SetReason(exc_, reason) : PyUnicodeDecodeError_SetReason(exc_, reason)) != 0)
            return nullptr;
        reason_ = reason;
    }
    return exc_;
}

void codec_error::raise(Py_ssize_t start, Py_ssize_t end, const char *reason)
{
    PyObject *exc = at(start, end, reason);
    if (exc != nullptr) PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(exc)), exc);
}

bool codec_error::ask(PyObject *handler, Py_ssize_t start, Py_ssize_t end, const char *reason, handler_answer &answer)
{
    PyObject *exc = at(start, end, reason);
    if (exc == nullptr) return false;
    PyObject *result = PyObject_CallOneArg(handler, exc);
    return result != nullptr && read_answer(result, text_ != nullptr, length_, answer);
}

} // namespace big5py
