// The kernel of UTF-8 to Big5-HKSCS with the avx2 steps (avx2.h) and Big5-HKSCS's table.

#include "module/accel/utf8_big5/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5hkscs {

const gi_accelerator avx2 = {"avx2", accel::takes_hkscs_composition, utf8_big5::avx2_run<accel::hkscs_writing_table>};

} // namespace utf8_big5hkscs

#endif
