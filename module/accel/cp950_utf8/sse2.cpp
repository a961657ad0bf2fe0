// The sse2 kernel of CP950 to UTF-8: Big5's (module/accel/big5_reading/) with
// CP950's table.

#include "encodings/big5/cp950_table.h"
#include "module/accel/big5_reading/sse2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace cp950_utf8 {

namespace {

__attribute__((target("sse2"))) void run(const gi_accel_call *call)
{
    big5_reading::convert<big5_reading::utf8_target, big5_reading::sse2_steps, cp950_ucs>(call);
}

} // namespace

const gi_accelerator sse2 = {"sse2", nullptr, run};

} // namespace cp950_utf8

#endif
