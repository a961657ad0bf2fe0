// The avx512 kernel of CP950 to UTF-8: Big5's (module/accel/big5_reading/) with
// CP950's table.

// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values; before any include, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "encodings/big5/cp950_table.h"
#include "module/accel/big5_reading/avx512.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace cp950_utf8 {

const gi_accelerator avx512 = {"avx512", nullptr, big5_reading::avx512_run<big5_reading::utf8_target, cp950_ucs>};

} // namespace cp950_utf8

#endif
