/* The Big5-HKSCS:2008 encoding's descriptor. Compiles as C and C++. */
#ifndef ENCODINGS_BIG5_HKSCS_H
#define ENCODINGS_BIG5_HKSCS_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

GI_EXPORT extern const encoding_desc big5hkscs_desc;

#ifdef __cplusplus
}
#endif

#endif
