// The module's own open: a conversion from UCS-4LE to Big5-HKSCS:2008, whose four
// codes for a letter and a combining mark are written through the
// composition table.

#include "encodings/BIG5-HKSCS.h"
#include "encodings/UCS-4.h"
#include "encodings/big5/hkscs_table.h"
#include "module/pair_open.h"

extern "C" void *_icv_open(void)
{
    return gi_open_pair(&ucs4le_desc, &big5hkscs_desc, hkscs_composition, HKSCS_PAIRS);
}
