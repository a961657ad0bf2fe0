// The kernel of UCS-4LE to Big5-HKSCS with the scalar steps (scalar.h) and Big5-HKSCS's table.

#include "module/accel/ucs4le_big5/scalar.h"
#include "module/accel/pairs.h"

namespace ucs4le_big5hkscs {

const gi_accelerator scalar = {"scalar", accel::takes_hkscs_composition, ucs4le_big5::convert<ucs4le_big5::scalar_steps, accel::hkscs_writing_table>};

} // namespace ucs4le_big5hkscs
