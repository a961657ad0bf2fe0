// The module's own open: a conversion from CP950 to UCS-4 little-endian.

#include "encodings/CP950.h"
#include "encodings/UCS-4.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&cp950_desc, &ucs4le_desc);
}
