// Big5 to str through the engine, with errors=.
#ifndef PYTHON_SRC_DECODE_H
#define PYTHON_SRC_DECODE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/src/engine_state.h"

namespace big5py {

// Decodes data[0:length]. With final, an incomplete character at the end is
// an error like an illegal one; without, it is left over for the next piece
// of the stream. Returns the str and stores the count of bytes decoded, or
// nullptr with an error set.
// by_index false decodes every character through the engine, which
// otherwise leaves the common ones to the index (the same str: the tests
// compare them).
// set: BIG5, or BIG5-HKSCS (characters beyond U+FFFF, two code points for
// one code; no index).
PyObject *decode_bytes(const char *data, Py_ssize_t length, const char *errors, bool final, Py_ssize_t *consumed,
                       bool by_index = true, code_set set = code_set::big5);

} // namespace big5py

#endif
