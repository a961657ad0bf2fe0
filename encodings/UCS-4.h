/* The UCS-4 little-endian encoding's descriptor. Compiles as C and C++. */
#ifndef ENCODINGS_UCS_4_H
#define ENCODINGS_UCS_4_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

GI_EXPORT extern const encoding_desc ucs4le_desc;

#ifdef __cplusplus
}
#endif

#endif
