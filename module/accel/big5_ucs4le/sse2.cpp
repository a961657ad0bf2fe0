// The kernel of Big5 to UCS-4LE with SSE2: runs of ASCII sixteen bytes at a
// time; everything else as the scalar kernel does it.

#include "module/accel/big5_ucs4le/kernel.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_reading/sse2.h"

#if GI_ACCEL_X86

namespace big5_ucs4le {

const gi_accelerator sse2 = {"sse2", nullptr, big5_reading::sse2_run<target, big5_ucs>};

} // namespace big5_ucs4le

#endif
