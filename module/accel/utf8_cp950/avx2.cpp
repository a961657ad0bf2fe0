// The avx2 kernel of UTF-8 to CP950: utf8_big5's (avx2.h) with CP950's table.

#include "module/accel/utf8_big5/avx2.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_tables.h"

#if GI_ACCEL_X86

namespace utf8_cp950 {

const gi_accelerator avx2 = {"avx2", nullptr, utf8_big5::avx2_run<accel::cp950_writing_table>};

} // namespace utf8_cp950

#endif
