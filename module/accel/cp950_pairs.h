// The kernels of the CP950 pairs (each in module/accel/<pair>/<isa>.cpp),
// the kernels of the BIG5 pairs (module/accel/pairs.h) with CP950's table,
// and each pair's list of them, best first (<pair>/kernels.cpp).
#ifndef MODULE_ACCEL_CP950_PAIRS_H
#define MODULE_ACCEL_CP950_PAIRS_H

#include "generic_iconv/accelerator.h"
#include "module/accel/kernel.h"

// UCS-4LE and UTF-8 to CP950: as to Big5.
namespace ucs4le_cp950 {
extern const gi_accelerator scalar, sse2, avx2;
extern const accel::pair_kernels kernels;
} // namespace ucs4le_cp950
namespace utf8_cp950 {
extern const gi_accelerator scalar, sse2, avx2;
extern const accel::pair_kernels kernels;
} // namespace utf8_cp950

// CP950 to UCS-4LE and to UTF-8: as Big5 to UCS-4LE and to UTF-8.
namespace cp950_ucs4le {
extern const gi_accelerator scalar, sse2, avx2, avx512;
extern const accel::pair_kernels kernels;
} // namespace cp950_ucs4le
namespace cp950_utf8 {
extern const gi_accelerator scalar, sse2, avx2, avx512;
extern const accel::pair_kernels kernels;
} // namespace cp950_utf8

#endif
