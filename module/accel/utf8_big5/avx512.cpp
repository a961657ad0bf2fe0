// The kernel of UTF-8 to Big5 with the avx512 steps (utf8_big5/avx512.h) and Big5's table.

// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values; before any include, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "module/accel/utf8_big5/avx512.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

const gi_accelerator avx512 = {"avx512", nullptr, avx512_run<accel::big5_writing_table>};

} // namespace utf8_big5

#endif
