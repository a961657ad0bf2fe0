// The kernels of UCS-4LE to Big5, which the dispatcher chooses from.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_KERNELS_H
#define MODULE_ACCEL_UCS4LE_BIG5_KERNELS_H

#include "generic_iconv/accelerator.h"

namespace ucs4le_big5 {

// Converts the characters that need nothing but a table load (the run of
// gi_accelerator).
void convert(const gi_accel_call *call);

} // namespace ucs4le_big5

#endif
