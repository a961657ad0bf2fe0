// The avx2 kernel of CP950 to UTF-8: Big5's (module/accel/big5_reading/) with
// CP950's table.

#include "encodings/big5/cp950_table.h"
#include "module/accel/big5_reading/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace cp950_utf8 {

const gi_accelerator avx2 = {"avx2", nullptr, big5_reading::avx2_run<big5_reading::utf8_target, cp950_ucs>};

} // namespace cp950_utf8

#endif
