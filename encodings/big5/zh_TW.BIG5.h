/*
 * The Big5 code set's data: the UCS-to-Big5 mapping table, the (single-row)
 * Big5-to-UCS table, and the dense numbering of Big5 codes as wide
 * characters. Compiles as C and C++.
 */
#ifndef ENCODINGS_BIG5_ZH_TW_BIG5_H
#define ENCODINGS_BIG5_ZH_TW_BIG5_H

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One row of a mapping table, sorted strictly ascending by from_code. */
typedef struct big5_map_entry {
    uint32_t from_code; /* what is looked up: a code point, or a Big5 code (lead byte * 256 + trail byte) */
    uint32_t to_code;   /* what it maps to: the Big5 code, or the code point */
} big5_map_entry;

#define UNICODE_BIG5_TAB_ROWS 13710
#define BIG5_UNICODE_TAB_ROWS 1

/* UCS code point -> Big5 code (lead byte * 256 + trail byte). */
GI_EXPORT extern const big5_map_entry unicode_big5_tab[UNICODE_BIG5_TAB_ROWS];
/* Big5 code -> UCS code point; this module carries one zero row. */
GI_EXPORT extern const big5_map_entry big5_unicode_tab[BIG5_UNICODE_TAB_ROWS];

/* mbtowc for the dense code: ASCII as itself, the 14,758 two-byte codes as
 * 256..15013. ctx is not used; pwc may be null. */
GI_EXPORT int __mbtowc_dense_big5(void *ctx, uint32_t *pwc, const unsigned char *s, size_t n);
/* wctomb for the dense code; s has room for two bytes. */
GI_EXPORT int __wctomb_dense_big5(void *ctx, unsigned char *s, uint32_t wc);

#ifdef __cplusplus
}
#endif

#endif
