// The kernel of Big5 to UCS-4LE with AVX-512: steps of 32 characters of any mix of
// ASCII and two-byte codes; runs of ASCII as the AVX2 kernel takes them;
// everything else as the scalar kernel does it.

// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values; before any include, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "module/accel/big5_reading/avx512.h"
#include "module/accel/big5_ucs4le/kernel.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace big5_ucs4le {

const gi_accelerator avx512 = {"avx512", nullptr, big5_reading::avx512_run<target, big5_ucs>};

} // namespace big5_ucs4le

#endif
