// The kernel of UTF-8 to Big5 with the scalar steps (scalar.h) and Big5's table.

#include "module/accel/utf8_big5/scalar.h"
#include "module/accel/pairs.h"

namespace utf8_big5 {

namespace {

void run(const gi_accel_call *call) { convert<scalar_steps, accel::big5_writing_table>(call); }

} // namespace

const gi_accelerator scalar = {"scalar", nullptr, run};

} // namespace utf8_big5
