// str to Big5 through the engine, with errors= and the options that the
// codec API has no words for.
#ifndef PYTHON_SRC_ENCODE_H
#define PYTHON_SRC_ENCODE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "python/src/engine_state.h"

namespace big5py {

struct encode_options {
    // Characters that Big5 lacks are transliterated where the
    // transliteration module has a substitute, else written as "?"; errors=
    // then governs illegal characters (lone surrogates, U+FFFE, U+FFFF)
    // alone.
    bool translit = false;
    // ILSEQ_FROM_HEX and NONID_FROM_HEX: escapes of the text are written as
    // the bytes they name.
    uint32_t restore = 0;
    // The common characters of a str of one or two bytes a character are
    // written from the module's index straight from the str, the others
    // left to the engine; false: every character through the engine (the
    // tests compare the two).
    bool by_index = true;
    // BIG5 or BIG5-HKSCS (which has no index here: every character through
    // the engine).
    code_set set = code_set::big5;
};

// restore= of the extension's functions (bit 1: IL--XX escapes, bit 2:
// NI--XX escapes) as the engine's flags; false with ValueError set.
bool restore_flags(int restore, uint32_t *flags);

// Encodes all of text with the state (a to_big5 state, which may hold the
// start of an escape from an earlier piece of the same stream). final ends
// the stream: what the state holds back is written. A new bytes object, or
// nullptr with a Python error set.
PyObject *encode_piece(engine_state &es, PyObject *text, const char *errors, const encode_options &options,
                       bool final);

// The whole text as a new bytes object, or nullptr with an error set.
PyObject *encode_to_bytes(PyObject *text, const char *errors, const encode_options &options);

} // namespace big5py

#endif
