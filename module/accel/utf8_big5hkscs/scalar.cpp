// The kernel of UTF-8 to Big5-HKSCS with the scalar steps (scalar.h) and Big5-HKSCS's table.

#include "module/accel/utf8_big5/scalar.h"
#include "module/accel/pairs.h"

namespace utf8_big5hkscs {

const gi_accelerator scalar = {"scalar", accel::takes_hkscs_composition, utf8_big5::scalar_run<accel::hkscs_writing_table>};

} // namespace utf8_big5hkscs
