// The kernel of UTF-8 to Big5-HKSCS with the scalar steps (scalar.h) and Big5-HKSCS's table.

#include "module/accel/utf8_big5/scalar.h"
#include "module/accel/pairs.h"

namespace utf8_big5hkscs {

namespace {

void run(const gi_accel_call *call) { utf8_big5::convert<utf8_big5::scalar_steps, accel::hkscs_writing_table>(call); }

} // namespace

const gi_accelerator scalar = {"scalar", accel::takes_hkscs_composition, run};

} // namespace utf8_big5hkscs
