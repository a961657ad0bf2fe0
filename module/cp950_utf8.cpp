// The module's own open: a conversion from CP950 to UTF-8.

#include "encodings/CP950.h"
#include "encodings/UTF-8.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&cp950_desc, &utf8_desc);
}
