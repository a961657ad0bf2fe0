// The kernels of UCS-4LE to Big5, one per instruction set, which the
// dispatcher (dispatch.cpp) chooses from once.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_KERNELS_H
#define MODULE_ACCEL_UCS4LE_BIG5_KERNELS_H

#include "generic_iconv/accelerator.h"

namespace ucs4le_big5 {

// Plain C++, for every machine (scalar.cpp).
extern const gi_accelerator scalar_kernel;

#if defined(__SSE2__)
// With SSE2 for runs of ASCII (sse2.cpp), where the CPU has it.
extern const gi_accelerator sse2_kernel;
bool sse2_supported();
#endif

#if defined(__x86_64__) || defined(__i386__)
// With AVX2 for blocks of any characters that need no step and runs of
// ASCII (avx2.cpp), where the CPU has it.
extern const gi_accelerator avx2_kernel;
bool avx2_supported();
#endif

} // namespace ucs4le_big5

#endif
