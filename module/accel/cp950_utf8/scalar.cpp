// The scalar kernel of CP950 to UTF-8: Big5's (module/accel/big5_reading/) with
// CP950's table.

#include "encodings/big5/cp950_table.h"
#include "module/accel/big5_reading/scalar.h"
#include "module/accel/pairs.h"

namespace cp950_utf8 {

const gi_accelerator scalar = {"scalar", nullptr, big5_reading::scalar_run<big5_reading::utf8_target, cp950_ucs>};

} // namespace cp950_utf8
