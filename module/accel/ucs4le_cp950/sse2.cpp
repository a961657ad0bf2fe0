// The sse2 kernel of UCS-4LE to CP950: ucs4le_big5's (sse2.h) with CP950's table.

#include "module/accel/ucs4le_big5/sse2.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_tables.h"

#if GI_ACCEL_X86

namespace ucs4le_cp950 {

const gi_accelerator sse2 = {"sse2", nullptr, ucs4le_big5::convert<ucs4le_big5::sse2_steps, accel::cp950_writing_table>};

} // namespace ucs4le_cp950

#endif
