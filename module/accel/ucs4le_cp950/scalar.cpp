// The scalar kernel of UCS-4LE to CP950: ucs4le_big5's (scalar.h) with CP950's table.

#include "module/accel/ucs4le_big5/scalar.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_tables.h"

namespace ucs4le_cp950 {

const gi_accelerator scalar = {"scalar", nullptr, ucs4le_big5::convert<ucs4le_big5::scalar_steps, accel::cp950_writing_table>};

} // namespace ucs4le_cp950
