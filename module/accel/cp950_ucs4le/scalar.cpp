// The scalar kernel of CP950 to UCS-4LE: Big5's (module/accel/big5_reading/) with
// CP950's table.

#include "module/accel/big5_reading/scalar.h"
#include "module/accel/cp950_pairs.h"
#include "module/accel/cp950_tables.h"

namespace cp950_ucs4le {

namespace {

void run(const gi_accel_call *call)
{
    big5_reading::convert<big5_reading::ucs4le_target, big5_reading::scalar_steps, accel::cp950_reading_table>(call);
}

} // namespace

const gi_accelerator scalar = {"scalar", nullptr, run};

} // namespace cp950_ucs4le
