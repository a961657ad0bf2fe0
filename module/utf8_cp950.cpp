// The module's own open: a conversion from UTF-8 to CP950.

#include "encodings/CP950.h"
#include "encodings/UTF-8.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&utf8_desc, &cp950_desc);
}
