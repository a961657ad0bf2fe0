// The bulk conversion of Big5 to UCS-4LE: the algorithm of the kernels that
// read Big5 (module/accel/big5_reading/kernel.h) writing UCS-4LE.
#ifndef MODULE_ACCEL_BIG5_UCS4LE_KERNEL_H
#define MODULE_ACCEL_BIG5_UCS4LE_KERNEL_H

#include "module/accel/big5_reading/kernel.h"

namespace big5_ucs4le {

using target = big5_reading::ucs4le_target;

} // namespace big5_ucs4le

#endif
