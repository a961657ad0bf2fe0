// The module's own open: a conversion from UTF-8 to Big5.

#include "encodings/BIG5.h"
#include "encodings/UTF-8.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&utf8_desc, &big5_desc);
}
