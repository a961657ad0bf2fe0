// The bulk conversion of Big5-HKSCS to UCS-4LE: that of Big5 (the algorithm of
// module/accel/big5_reading/kernel.h writing UCS-4LE) with HKSCS's table.
#ifndef MODULE_ACCEL_BIG5HKSCS_UCS4LE_KERNEL_H
#define MODULE_ACCEL_BIG5HKSCS_UCS4LE_KERNEL_H

#include "encodings/big5/hkscs_ucs_index.h"
#include "module/accel/big5_ucs4le/kernel.h"

namespace big5hkscs_ucs4le {

using target = big5_ucs4le::target;

} // namespace big5hkscs_ucs4le

#endif
