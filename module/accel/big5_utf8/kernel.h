// The bulk conversion of Big5 to UTF-8: the algorithm of the kernels that
// read Big5 (module/accel/big5_reading/kernel.h) writing UTF-8.
#ifndef MODULE_ACCEL_BIG5_UTF8_KERNEL_H
#define MODULE_ACCEL_BIG5_UTF8_KERNEL_H

#include "module/accel/big5_reading/kernel.h"

namespace big5_utf8 {

using target = big5_reading::utf8_target;

} // namespace big5_utf8

#endif
