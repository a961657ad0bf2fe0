// One thread at a time inside an object that converts without the GIL (an
// incremental encoder or decoder shared by the threads writing to one text
// file): a second thread waits for the first, without the GIL, as Python's
// own buffered files do.
#ifndef PYTHON_SRC_OBJECT_LOCK_H
#define PYTHON_SRC_OBJECT_LOCK_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pythread.h>

namespace big5py {

// Plain data inside a Python object: made by open(), ended by close().
struct object_lock {
    PyThread_type_lock lock;
    unsigned long owner; // the thread inside, 0 when none; read and written with the GIL held

    // False with MemoryError set.
    bool open()
    {
        owner = 0;
        lock = PyThread_allocate_lock();
        if (lock == nullptr) PyErr_NoMemory();
        return lock != nullptr;
    }
    void close()
    {
        if (lock != nullptr) PyThread_free_lock(lock);
        lock = nullptr;
    }
};

// Holds the object's lock for its lifetime, once entered() says so. Entering
// waits for another thread without the GIL; a call back into the object from
// the thread inside it (an error handler using the same encoder) cannot wait
// for itself and raises RuntimeError instead.
class object_guard {
public:
    explicit object_guard(object_lock &l) : l_(l)
    {
        const unsigned long me = PyThread_get_thread_ident();
        if (PyThread_acquire_lock(l_.lock, NOWAIT_LOCK) == 0) {
            if (l_.owner == me) {
                PyErr_SetString(PyExc_RuntimeError, "reentrant call inside the codec's incremental object");
                return;
            }
            Py_BEGIN_ALLOW_THREADS
            PyThread_acquire_lock(l_.lock, WAIT_LOCK);
            Py_END_ALLOW_THREADS
        }
        l_.owner = me;
        held_ = true;
    }
    ~object_guard()
    {
        if (!held_) return;
        l_.owner = 0;
        PyThread_release_lock(l_.lock);
    }
    object_guard(const object_guard &) = delete;
    object_guard &operator=(const object_guard &) = delete;

    // False with RuntimeError set: the object was not entered.
    bool entered() const { return held_; }

private:
    object_lock &l_;
    bool held_ = false;
};

} // namespace big5py

#endif
