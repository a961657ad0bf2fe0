/* The Big5 code set's data, where it was installed before it moved below the
 * modules: includes encodings/big5/zh_TW.BIG5.h. Compiles as C and C++. */
#ifndef MODULE_ZH_TW_BIG5_FORWARD_H
#define MODULE_ZH_TW_BIG5_FORWARD_H

#include "encodings/big5/zh_TW.BIG5.h"

#endif
