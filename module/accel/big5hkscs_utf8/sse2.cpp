// The kernel of Big5-HKSCS to UTF-8 with SSE2: runs of ASCII sixteen bytes at a
// time; everything else as the scalar kernel does it.

#include "module/accel/big5hkscs_utf8/kernel.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_reading/sse2.h"

#if GI_ACCEL_X86

namespace big5hkscs_utf8 {

const gi_accelerator sse2 = {"sse2", nullptr, big5_reading::sse2_run<target, hkscs_ucs>};

} // namespace big5hkscs_utf8

#endif
