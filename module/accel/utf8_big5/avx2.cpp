// The kernel of UTF-8 to Big5 with the avx2 steps (avx2.h) and Big5's table.

#include "module/accel/utf8_big5/avx2.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

namespace {

__attribute__((target("avx2,bmi,popcnt"))) void run(const gi_accel_call *call)
{
    convert<avx2_steps, accel::big5_writing_table>(call);
}

} // namespace

const gi_accelerator avx2 = {"avx2", nullptr, run};

} // namespace utf8_big5

#endif
