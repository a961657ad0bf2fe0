// The kernels of the link's pairs, <pair>::<isa>, one per instruction set
// (each defined in module/accel/<pair>/<isa>.cpp), which the dispatcher
// chooses from once and tests run one by one: declared from the list of the
// link's pairs that the build writes (GI_ACCEL_PAIRS_FILE, one GI_PAIR a
// line; dispatch.cpp) from each pair's line in module/CMakeLists.txt. A link
// holds the kernels of its own pairs only.
#ifndef MODULE_ACCEL_PAIRS_H
#define MODULE_ACCEL_PAIRS_H

#include "generic_iconv/accelerator.h"
#include "module/accel/kernel.h"

#ifndef GI_ACCEL_PAIRS_FILE
#error "GI_ACCEL_PAIRS_FILE names the file that lists the link's pairs"
#endif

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
// Big5-HKSCS's writing kernels leave to the step the letters of its composed
// codes and the characters beyond the BMP; its reading kernels, its codes
// for a letter and a mark.
#define GI_VECTOR(k) extern const gi_accelerator k;
#define GI_PAIR(pair, from, to, vectors)                                                                             \
    namespace pair {                                                                                                 \
    extern const gi_accelerator scalar;                                                                              \
    vectors                                                                                                          \
    }
#include GI_ACCEL_PAIRS_FILE
#undef GI_PAIR
#undef GI_VECTOR

#endif
