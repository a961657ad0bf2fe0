// The kernel of UTF-8 to Big5-HKSCS with the avx2 steps (avx2.h) and Big5-HKSCS's table.

#include "module/accel/utf8_big5/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5hkscs {

namespace {

__attribute__((target("avx2,bmi,popcnt"))) void run(const gi_accel_call *call)
{
    utf8_big5::convert<utf8_big5::avx2_steps, accel::hkscs_writing_table>(call);
}

} // namespace

const gi_accelerator avx2 = {"avx2", accel::takes_hkscs_composition, run};

} // namespace utf8_big5hkscs

#endif
