/* The UCS-4 little-endian encoding's descriptor. Compiles as C and C++. */
#ifndef ENCODINGS_UCS_4_H
#define ENCODINGS_UCS_4_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

GI_EXPORT extern const encoding_desc ucs4le_desc;

/* For a kernel that converts a UCS-4LE side of a conversion in bulk, beside
 * the encoding's own step; udata is that side's private state
 * (st->from_enc_udata or st->to_enc_udata). ucs4le_reads_as_le: 1 when the
 * side's characters are little-endian: its byte order not yet fixed, or
 * fixed so. ucs4le_fix_byte_order: fixes the byte order as the step does at
 * its first character (little-endian, no mark). */
#if defined(__GNUC__)
__attribute__((visibility("hidden")))
#endif
int ucs4le_reads_as_le(const void *udata);
#if defined(__GNUC__)
__attribute__((visibility("hidden")))
#endif
void ucs4le_fix_byte_order(void *udata);

#ifdef __cplusplus
}
#endif

#endif
