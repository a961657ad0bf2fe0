// The bulk conversion of Big5-HKSCS to UTF-8: that of Big5 (the algorithm of
// module/accel/big5_reading/kernel.h writing UTF-8) with HKSCS's table.
#ifndef MODULE_ACCEL_BIG5HKSCS_UTF8_KERNEL_H
#define MODULE_ACCEL_BIG5HKSCS_UTF8_KERNEL_H

#include "encodings/big5/hkscs_ucs_index.h"
#include "module/accel/big5_utf8/kernel.h"

namespace big5hkscs_utf8 {

using target = big5_utf8::target;

} // namespace big5hkscs_utf8

#endif
