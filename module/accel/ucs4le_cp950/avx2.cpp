// The avx2 kernel of UCS-4LE to CP950: ucs4le_big5's (avx2.h) with CP950's table.

#include "module/accel/ucs4le_big5/avx2.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_tables.h"

#if GI_ACCEL_X86

namespace ucs4le_cp950 {

const gi_accelerator avx2 = {"avx2", nullptr, ucs4le_big5::convert<ucs4le_big5::avx2_steps, accel::cp950_writing_table>};

} // namespace ucs4le_cp950

#endif
