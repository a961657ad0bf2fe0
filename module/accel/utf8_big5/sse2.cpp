// The kernel of UTF-8 to Big5 with the sse2 steps (sse2.h) and Big5's table.

#include "module/accel/utf8_big5/sse2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

const gi_accelerator sse2 = {"sse2", nullptr, sse2_run<accel::big5_writing_table>};

} // namespace utf8_big5

#endif
