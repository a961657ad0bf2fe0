// The kernels of UTF-8 to Big5, one per instruction set, which the
// dispatcher (dispatch.cpp) chooses from once.
#ifndef MODULE_ACCEL_UTF8_BIG5_KERNELS_H
#define MODULE_ACCEL_UTF8_BIG5_KERNELS_H

#include "generic_iconv/accelerator.h"

namespace utf8_big5 {

// Plain C++, for every machine (scalar.cpp).
extern const gi_accelerator scalar_kernel;

#if defined(__x86_64__) || defined(__i386__)
// Runs of ASCII sixteen bytes at a time (sse2.cpp).
extern const gi_accelerator sse2_kernel;
bool sse2_supported();
// Runs of ASCII thirty-two bytes at a time (avx2.cpp).
extern const gi_accelerator avx2_kernel;
bool avx2_supported();
#endif

} // namespace utf8_big5

#endif
