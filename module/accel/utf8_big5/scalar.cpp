// The kernel of UTF-8 to Big5 with the scalar steps (scalar.h) and Big5's table.

#include "module/accel/utf8_big5/scalar.h"
#include "module/accel/pairs.h"

namespace utf8_big5 {

const gi_accelerator scalar = {"scalar", nullptr, scalar_run<accel::big5_writing_table>};

} // namespace utf8_big5
