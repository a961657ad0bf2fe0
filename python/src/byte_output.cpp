/*
 * Lets an encoder write straight into a Python bytes object: start allocates it, reserve enlarges
 * it keeping what is written, and finish cuts it to length.
 */
#include "python/src/byte_output.h"

#include <cstring>

namespace big5py {

bool byte_output::start(Py_ssize_t size)
{
    bytes_ = PyBytes_FromStringAndSize(nullptr, size);
    if (bytes_ == nullptr) return false;
    cur = base();
    room = static_cast<size_t>(size);
    return true;
}

bool byte_output::reserve(size_t more)
{
    if (room >= more) return true;
    const size_t n = used();
    const size_t size = static_cast<size_t>(PyBytes_GET_SIZE(bytes_));
    // Half as much again, so that a long text is copied a few times only.
    size_t grown = size + size / 2;
    // With size 100, 90 used and 200 more wanted, 150 is too small, so 290 is taken.
    if (grown < n + more) grown = n + more;
    if (grown > static_cast<size_t>(PY_SSIZE_T_MAX)) {
        PyErr_NoMemory();
        return false;
    }
    if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(grown)) != 0) return false;
    // The resize may move the object, so cur and room are derived again from the new base.
    truncate(n);
    return true;
}

bool byte_output::append(const char *p, size_t n)
{
    if (!reserve(n)) return false;
    std::memcpy(cur, p, n);
    cur += n;
    room -= n;
    return true;
}

PyObject *byte_output::finish()
{
    if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(used())) != 0) return nullptr;
    PyObject *result = bytes_;
    // The caller now owns the reference, so the destructor must not drop it.
    bytes_ = nullptr;
    return result;
}

} // namespace big5py
