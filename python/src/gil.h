// Letting other Python threads run while the engine converts a long text.
#ifndef PYTHON_SRC_GIL_H
#define PYTHON_SRC_GIL_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace big5py {

// Texts of at least this many characters (or bytes, when decoding) are
// converted without the GIL; shorter ones would spend more on handing it
// over than on the conversion.
inline constexpr Py_ssize_t GIL_FREE_MIN = 1 << 15;

// While one lives in a thread, conversions in that thread keep the GIL: for
// an object whose users expect each call to be atomic (io.TextIOWrapper
// reading with a decoder keeps its own state around each call).
class keep_gil {
public:
    keep_gil() : was_(kept()) { kept() = true; }
    ~keep_gil() { kept() = was_; }
    keep_gil(const keep_gil &) = delete;
    keep_gil &operator=(const keep_gil &) = delete;

    static bool &kept()
    {
        static thread_local bool k = false;
        return k;
    }

private:
    bool was_;
};

// Releases the GIL for its lifetime when asked to (unless keep_gil says no); hold() takes it back for
// a moment of Python work (growing the output, setting an error) and
// release() gives it away again.
class gil_window {
public:
    explicit gil_window(bool wanted) : wanted_(wanted) { release(); }
    ~gil_window() { hold(); }
    gil_window(const gil_window &) = delete;
    gil_window &operator=(const gil_window &) = delete;

    void hold()
    {
        if (saved_ != nullptr) PyEval_RestoreThread(saved_);
        saved_ = nullptr;
    }
    void release()
    {
        if (wanted_ && saved_ == nullptr && !keep_gil::kept()) saved_ = PyEval_SaveThread();
    }
    // Releases the GIL from now on, for a conversion that turned out long.
    void allow_release()
    {
        wanted_ = true;
        release();
    }

private:
    bool wanted_;
    PyThreadState *saved_ = nullptr;
};

} // namespace big5py

#endif
