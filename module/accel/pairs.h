// The kernels of every pair, <pair>::<isa>, one per instruction set (each
// defined in module/accel/<pair>/<isa>.cpp), and each pair's list of them,
// best first (<pair>::kernels, in <pair>/kernels.cpp), which the dispatcher
// chooses from once and tests run one by one. A link holds the kernels of
// its own pairs only.
#ifndef MODULE_ACCEL_PAIRS_H
#define MODULE_ACCEL_PAIRS_H

#include "generic_iconv/accelerator.h"
#include "module/accel/kernel.h"

// UCS-4LE to Big5: the table's characters four at a time (scalar); runs of
// ASCII (sse2); blocks of any characters that need no step (avx2).
namespace ucs4le_big5 {
extern const gi_accelerator scalar, sse2, avx2;
extern const accel::pair_kernels kernels;
} // namespace ucs4le_big5

// UTF-8 to Big5: runs of ASCII (scalar, sse2); and runs of hanzi and windows
// of mixed text (avx2).
namespace utf8_big5 {
extern const gi_accelerator scalar, sse2, avx2;
extern const accel::pair_kernels kernels;
} // namespace utf8_big5

// Big5 to UCS-4LE and to UTF-8: runs of ASCII (scalar, sse2); blocks of
// eight two-byte codes (avx2); blocks of 64 bytes of any mix (avx512).
namespace big5_ucs4le {
extern const gi_accelerator scalar, sse2, avx2, avx512;
extern const accel::pair_kernels kernels;
} // namespace big5_ucs4le
namespace big5_utf8 {
extern const gi_accelerator scalar, sse2, avx2, avx512;
extern const accel::pair_kernels kernels;
} // namespace big5_utf8

// UCS-4LE and UTF-8 to Big5-HKSCS: the same as to Big5 with HKSCS's table,
// which leaves the letters of its composed codes and the characters beyond
// the BMP to the step.
namespace ucs4le_big5hkscs {
extern const gi_accelerator scalar, sse2, avx2;
extern const accel::pair_kernels kernels;
} // namespace ucs4le_big5hkscs
namespace utf8_big5hkscs {
extern const gi_accelerator scalar, sse2, avx2;
extern const accel::pair_kernels kernels;
} // namespace utf8_big5hkscs

// Big5-HKSCS to UCS-4LE and to UTF-8: the same with HKSCS's table (its
// characters beyond the BMP and its codes for a letter and a mark are left
// to the step).
namespace big5hkscs_ucs4le {
extern const gi_accelerator scalar, sse2, avx2, avx512;
extern const accel::pair_kernels kernels;
} // namespace big5hkscs_ucs4le
namespace big5hkscs_utf8 {
extern const gi_accelerator scalar, sse2, avx2, avx512;
extern const accel::pair_kernels kernels;
} // namespace big5hkscs_utf8

#endif
