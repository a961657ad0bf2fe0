// The kernel of UTF-8 to Big5-HKSCS with the avx512 steps (utf8_big5/avx512.h) and Big5-HKSCS's table.

// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values; before any include, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "module/accel/utf8_big5/avx512.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5hkscs {

namespace {

__attribute__((target(GI_AVX512_TARGET))) void run(const gi_accel_call *call)
{
    utf8_big5::convert<utf8_big5::avx512_steps, accel::hkscs_writing_table>(call);
}

} // namespace

const gi_accelerator avx512 = {"avx512", accel::takes_hkscs_composition, run};

} // namespace utf8_big5hkscs

#endif
