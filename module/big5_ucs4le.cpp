// The module's own open: a conversion from Big5 to UCS-4 little-endian.

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&big5_desc, &ucs4le_desc);
}
