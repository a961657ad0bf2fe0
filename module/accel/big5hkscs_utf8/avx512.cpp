// The kernel of Big5-HKSCS to UTF-8 with AVX-512: steps of 32 characters of any mix of
// ASCII and two-byte codes; runs of ASCII as the AVX2 kernel takes them;
// everything else as the scalar kernel does it.

// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values; before any include, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "module/accel/big5_reading/avx512.h"
#include "module/accel/big5hkscs_utf8/kernel.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace big5hkscs_utf8 {

const gi_accelerator avx512 = {"avx512", nullptr, big5_reading::avx512_run<target, hkscs_ucs>};

} // namespace big5hkscs_utf8

#endif
