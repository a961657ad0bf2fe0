// The kernel of UTF-8 to Big5-HKSCS with the sse2 steps (sse2.h) and Big5-HKSCS's table.

#include "module/accel/utf8_big5/sse2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5hkscs {

const gi_accelerator sse2 = {"sse2", accel::takes_hkscs_composition, utf8_big5::sse2_run<accel::hkscs_writing_table>};

} // namespace utf8_big5hkscs

#endif
