// The kernel of UTF-8 to Big5 with the avx2 steps (avx2.h) and Big5's table.

#include "module/accel/utf8_big5/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

const gi_accelerator avx2 = {"avx2", nullptr, avx2_run<accel::big5_writing_table>};

} // namespace utf8_big5

#endif
