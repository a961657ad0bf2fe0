// The kernel of Big5-HKSCS to UTF-8 with AVX2: runs of ASCII thirty-two bytes at a
// time and eight two-byte codes of the table at a time; everything else as
// the scalar kernel does it.

#include "module/accel/big5hkscs_utf8/kernel.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_reading/avx2.h"

#if GI_ACCEL_X86

namespace big5hkscs_utf8 {

const gi_accelerator avx2 = {"avx2", nullptr, big5_reading::avx2_run<target, hkscs_ucs>};

} // namespace big5hkscs_utf8

#endif
