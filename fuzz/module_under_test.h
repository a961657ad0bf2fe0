// What the harnesses know of the module they are linked with: its target
// encoding, the rows of its Big5 table, and the transliteration module its
// engine loads (kept loaded for the whole process, so that opening a state
// does not load it afresh every time).
#ifndef FUZZ_MODULE_UNDER_TEST_H
#define FUZZ_MODULE_UNDER_TEST_H

#include <dlfcn.h>

#include <cstdint>

#include "encodings/BIG5.h"
#include "generic_iconv/generic_iconv.h"
#include "encodings/big5/zh_TW.BIG5.h"

#ifndef GI_FUZZ_TRANSLIT_PATH
#error "GI_FUZZ_TRANSLIT_PATH must name the transliteration module the engine loads"
#endif

namespace fuzz {

// A code point that Big5 has, chosen by k.
inline uint32_t mapped_code_point(uint16_t k) { return unicode_big5_tab[k % UNICODE_BIG5_TAB_ROWS].from_code; }

inline const encoding_desc *module_target() { return &big5_desc; }

// The transliterate function of the engine's module (null if it is absent).
inline translit_fn_t module_translit()
{
    static void *const lib = dlopen(GI_FUZZ_TRANSLIT_PATH, RTLD_NOW);
    static const translit_fn_t fn = lib != nullptr ? reinterpret_cast<translit_fn_t>(dlsym(lib, "transliterate")) : nullptr;
    return fn;
}

} // namespace fuzz

#endif
