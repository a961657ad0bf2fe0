// The module's own open: a conversion from UCS-4 little-endian to Big5.

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&ucs4le_desc, &big5_desc);
}
