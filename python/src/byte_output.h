// The bytes object an encoding writes into: the engine advances `cur` and
// `room` in place; the object grows when the engine reports that it is full
// and is cut to what was written at the end.
#ifndef PYTHON_SRC_BYTE_OUTPUT_H
#define PYTHON_SRC_BYTE_OUTPUT_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

namespace big5py {

class byte_output {
public:
    byte_output() = default;
    ~byte_output() { Py_XDECREF(bytes_); }
    byte_output(const byte_output &) = delete;
    byte_output &operator=(const byte_output &) = delete;

    // Room for `size` bytes to begin with; false with MemoryError set.
    bool start(Py_ssize_t size);
    // At least `more` bytes of room beyond what is used; false with
    // MemoryError set. Needs the GIL.
    bool reserve(size_t more);
    // Appends n bytes; false with MemoryError set.
    bool append(const char *p, size_t n);

    // The byte at offset n of what is written.
    const char *at(size_t n) const { return base() + n; }
    // Bytes written so far, and going back to an earlier count.
    size_t used() const { return static_cast<size_t>(cur - base()); }
    void truncate(size_t n)
    {
        cur = base() + n;
        room = static_cast<size_t>(PyBytes_GET_SIZE(bytes_)) - n;
    }

    // The bytes written (a new reference), or nullptr with an error set.
    PyObject *finish();

    char *cur = nullptr;
    size_t room = 0;

private:
    char *base() const { return PyBytes_AS_STRING(bytes_); }
    PyObject *bytes_ = nullptr;
};

} // namespace big5py

#endif
