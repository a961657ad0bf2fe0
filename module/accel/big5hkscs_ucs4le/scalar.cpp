// The kernel of Big5-HKSCS to UCS-4LE in plain C++, ASCII eight bytes at a time in
// a 64-bit word, no vector code.

#include "module/accel/big5hkscs_ucs4le/kernel.h"
#include "module/accel/pairs.h"
#include "module/accel/big5_reading/scalar.h"

namespace big5hkscs_ucs4le {

const gi_accelerator scalar = {"scalar", nullptr, big5_reading::scalar_run<target, hkscs_ucs>};

} // namespace big5hkscs_ucs4le
