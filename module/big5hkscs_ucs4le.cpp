// The module's own open: a conversion from Big5-HKSCS:2008 to UCS-4LE.

#include "encodings/BIG5-HKSCS.h"
#include "encodings/UCS-4.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&big5hkscs_desc, &ucs4le_desc);
}
