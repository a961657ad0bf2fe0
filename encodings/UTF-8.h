/* The UTF-8 encoding's descriptor. Compiles as C and C++. */
#ifndef ENCODINGS_UTF_8_H
#define ENCODINGS_UTF_8_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

GI_EXPORT extern const encoding_desc utf8_desc;

#ifdef __cplusplus
}
#endif

#endif
