// The kernels of every pair, <pair>::<isa>, one per instruction set (each
// defined in module/accel/<pair>/<isa>.cpp), which the dispatcher chooses
// from once and tests run one by one, from the pair's list in
// module/CMakeLists.txt. A link holds the kernels of its own pairs only.
#ifndef MODULE_ACCEL_PAIRS_H
#define MODULE_ACCEL_PAIRS_H

#include "generic_iconv/accelerator.h"
#include "module/accel/kernel.h"

// The four pairs of a Big5 table (big5, cp950, big5hkscs), all of them the
// same kernels over the table's indexes:
// - ucs4le_<table>, UCS-4LE to it: the table's characters four at a time
//   (scalar); runs of ASCII (sse2); blocks of any characters that need no
//   step (avx2);
// - utf8_<table>, UTF-8 to it: runs of ASCII (scalar, sse2); runs of hanzi
//   and windows of mixed text (avx2); blocks at a stride of 48 bytes, of any mix
//   (avx512);
// - <table>_ucs4le and <table>_utf8, it to UCS-4LE and to UTF-8: runs of
//   ASCII (scalar, sse2); blocks of eight two-byte codes (avx2); steps of
//   32 characters of any mix (avx512).
#define GI_BIG5_TABLE_PAIRS(table)                                                                                   \
    namespace ucs4le_##table {                                                                                       \
    extern const gi_accelerator scalar, sse2, avx2;                                                                  \
    }                                                                                                                \
    namespace utf8_##table {                                                                                         \
    extern const gi_accelerator scalar, sse2, avx2, avx512;                                                          \
    }                                                                                                                \
    namespace table##_ucs4le {                                                                                       \
    extern const gi_accelerator scalar, sse2, avx2, avx512;                                                          \
    }                                                                                                                \
    namespace table##_utf8 {                                                                                         \
    extern const gi_accelerator scalar, sse2, avx2, avx512;                                                          \
    }

GI_BIG5_TABLE_PAIRS(big5)
GI_BIG5_TABLE_PAIRS(cp950)
// Big5-HKSCS's writing kernels leave to the step the letters of its composed
// codes and the characters beyond the BMP; its reading kernels, its codes
// for a letter and a mark.
GI_BIG5_TABLE_PAIRS(big5hkscs)

#undef GI_BIG5_TABLE_PAIRS

#endif
