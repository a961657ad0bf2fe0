// What the errors= argument of the codec asks for, and the calls into
// Python's error handlers for the names the engine has no behaviour for.
#ifndef PYTHON_SRC_ERRORS_H
#define PYTHON_SRC_ERRORS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace big5py {

// The name under which big5-gi is registered and which its exceptions
// carry (the other codecs': codec_name, engine_state.h).
inline constexpr const char CODEC_NAME[] = "big5-gi";

// The behaviours of errors=. Those the engine has are done by its flags; a
// handler is any other name, looked up among Python's error handlers
// ("xmlcharrefreplace", "surrogateescape", a registered one) when the first
// character that needs it is met, as Python's own codecs do.
enum class on_error {
    strict,  // raise UnicodeEncodeError / UnicodeDecodeError
    ignore,  // leave the character out
    replace, // "?" when encoding, U+FFFD when decoding
    hex,     // IL--XX / NI--XX escapes of the character's bytes
    handler, // call Python's handler of that name
};

class error_policy {
public:
    // errors may be null (strict).
    explicit error_policy(const char *errors);
    ~error_policy();
    error_policy(const error_policy &) = delete;
    error_policy &operator=(const error_policy &) = delete;

    on_error mode() const { return mode_; }
    // The handler of this name (borrowed), or nullptr with LookupError set.
    PyObject *handler();

private:
    on_error mode_;
    const char *name_;
    PyObject *handler_ = nullptr;
};

// What a handler answered: the replacement (a new reference; str, or bytes
// when encoding) and the position at which to go on, already checked to lie
// within the text.
struct handler_answer {
    PyObject *replacement = nullptr;
    Py_ssize_t resume = 0;
};

// The exception that strict raises and that handlers are called with, for
// one text: made at its first error and moved along the text for the next,
// as Python's codecs do (a UnicodeDecodeError holds a copy of the bytes, so
// making one for each error would copy the text each time).
class codec_error {
public:
    // For encoding the str text, by the codec of that name.
    codec_error(PyObject *text, const char *codec) : codec_(codec), text_(text), length_(PyUnicode_GET_LENGTH(text)) {}
    // For decoding the bytes data[0:length].
    codec_error(const char *data, Py_ssize_t length, const char *codec) : codec_(codec), data_(data), length_(length) {}
    ~codec_error() { Py_XDECREF(exc_); }
    codec_error(const codec_error &) = delete;
    codec_error &operator=(const codec_error &) = delete;

    // Sets the exception for [start, end) as Python's current error.
    void raise(Py_ssize_t start, Py_ssize_t end, const char *reason);
    // Calls the handler with it; false with a Python error set when the
    // handler raised or answered wrongly.
    bool ask(PyObject *handler, Py_ssize_t start, Py_ssize_t end, const char *reason, handler_answer &answer);

private:
    PyObject *at(Py_ssize_t start, Py_ssize_t end, const char *reason);

    const char *codec_;
    PyObject *text_ = nullptr;
    const char *data_ = nullptr;
    Py_ssize_t length_;
    PyObject *exc_ = nullptr;
    const char *reason_ = nullptr; // the reason exc_ holds
};

} // namespace big5py

#endif
