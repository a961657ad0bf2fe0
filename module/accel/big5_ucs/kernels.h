// The kernels of the pairs that read Big5, one per instruction set and
// target, which each pair's dispatcher (big5_ucs4le/dispatch.cpp,
// big5_utf8/dispatch.cpp) chooses from once. Both pairs link every file, and
// each dispatcher names its own target's kernels only.
#ifndef MODULE_ACCEL_BIG5_UCS_KERNELS_H
#define MODULE_ACCEL_BIG5_UCS_KERNELS_H

#include "generic_iconv/accelerator.h"

namespace big5_ucs {

// Plain C++, for every machine (scalar.cpp).
extern const gi_accelerator scalar_to_ucs4le, scalar_to_utf8;

#if defined(__x86_64__) || defined(__i386__)
// Runs of ASCII sixteen bytes at a time (sse2.cpp).
extern const gi_accelerator sse2_to_ucs4le, sse2_to_utf8;
bool sse2_supported();
// Runs of ASCII thirty-two bytes at a time, eight codes of the table at a
// time (avx2.cpp).
extern const gi_accelerator avx2_to_ucs4le, avx2_to_utf8;
bool avx2_supported();
#endif

} // namespace big5_ucs

#endif
