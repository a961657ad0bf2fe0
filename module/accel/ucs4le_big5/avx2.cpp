// The kernel of UCS-4LE to Big5 with the avx2 steps (avx2.h) and Big5's table.

#include "module/accel/ucs4le_big5/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace ucs4le_big5 {

const gi_accelerator avx2 = {"avx2", nullptr, convert<avx2_steps, accel::big5_writing_table>};

} // namespace ucs4le_big5

#endif
