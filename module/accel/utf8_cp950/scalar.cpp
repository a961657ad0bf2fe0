// The scalar kernel of UTF-8 to CP950: utf8_big5's (scalar.h) with CP950's table.

#include "module/accel/utf8_big5/scalar.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_tables.h"

namespace utf8_cp950 {

const gi_accelerator scalar = {"scalar", nullptr, utf8_big5::scalar_run<accel::cp950_writing_table>};

} // namespace utf8_cp950
