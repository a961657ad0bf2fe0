// The codec's incremental encoder and decoder as types of the extension
// module: _big5iconv.Encoder and _big5iconv.Decoder.
#ifndef PYTHON_SRC_INCREMENTAL_H
#define PYTHON_SRC_INCREMENTAL_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace big5py {

// Adds both types to the module; false with an error set.
bool add_incremental_types(PyObject *module);

} // namespace big5py

#endif
