// The kernel of UCS-4LE to Big5 with the scalar steps (scalar.h) and Big5's table.

#include "module/accel/ucs4le_big5/scalar.h"
#include "module/accel/pairs.h"

namespace ucs4le_big5 {

const gi_accelerator scalar = {"scalar", nullptr, convert<scalar_steps, accel::big5_writing_table>};

} // namespace ucs4le_big5
