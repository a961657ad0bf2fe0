// The module's own open: a conversion from UCS-4 little-endian to CP950.

#include "encodings/CP950.h"
#include "encodings/UCS-4.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&ucs4le_desc, &cp950_desc);
}
