// The module's own open: a conversion from Big5 to UTF-8.

#include "encodings/BIG5.h"
#include "encodings/UTF-8.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&big5_desc, &utf8_desc);
}
