// The scalar kernel of CP950 to UCS-4LE: Big5's (module/accel/big5_reading/) with
// CP950's table.

#include "encodings/big5/cp950_table.h"
#include "module/accel/big5_reading/scalar.h"
#include "module/accel/pairs.h"

namespace cp950_ucs4le {

const gi_accelerator scalar = {"scalar", nullptr, big5_reading::scalar_run<big5_reading::ucs4le_target, cp950_ucs>};

} // namespace cp950_ucs4le
