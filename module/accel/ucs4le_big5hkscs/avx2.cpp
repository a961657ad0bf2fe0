// The kernel of UCS-4LE to Big5-HKSCS with the avx2 steps (avx2.h) and Big5-HKSCS's table.

#include "module/accel/ucs4le_big5/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace ucs4le_big5hkscs {

const gi_accelerator avx2 = {"avx2", accel::takes_hkscs_composition, ucs4le_big5::convert<ucs4le_big5::avx2_steps, accel::hkscs_writing_table>};

} // namespace ucs4le_big5hkscs

#endif
