/* The CP950 encoding's descriptor (Big5 as Windows' code page 950 has it). Compiles as C and C++. */
#ifndef ENCODINGS_CP950_H
#define ENCODINGS_CP950_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

GI_EXPORT extern const encoding_desc cp950_desc;

#ifdef __cplusplus
}
#endif

#endif
