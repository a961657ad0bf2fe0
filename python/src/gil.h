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

// Releases the GIL for its lifetime when asked to; hold() takes it back for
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
        if (wanted_ && saved_ == nullptr) saved_ = PyEval_SaveThread();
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
