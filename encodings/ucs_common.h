/*
 * What the UCS encodings share: the replacement and escape-prefix constants,
 * the hex-digit value, the byte-order state, and the identity maps between an
 * inc and UCS-4.
 */
#ifndef ENCODINGS_UCS_COMMON_H
#define ENCODINGS_UCS_COMMON_H

#include <cstddef>
#include <cstdint>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/gi_assert.h"

/* "?" */
inline constexpr uint32_t GENERIC_UCS4_NON_ID_CHARS[1] = {0x3F};
/* "NI--" */
inline constexpr inc GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4] = {0x4E, 0x49, 0x2D, 0x2D};
/* "IL--" */
inline constexpr inc GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4] = {0x49, 0x4C, 0x2D, 0x2D};

/* Value 0-15 of a hexadecimal digit character (either case), -1 otherwise. */
int ascii_hex_to_int(inc c);

/* Byte-order state of one side of a conversion. */
struct unicode_udata {
    unsigned endianness_set : 4;
    unsigned little_endian : 4;
    unsigned bom_done : 4;
};

/* Stores the one UCS-4 value as the inc; never reports a missing mapping. */
inline int dummy_ucs4_to_inc(inc *c, const uint32_t *ucs4, size_t ucs4_len)
{
    GI_ASSERT(ucs4_len == sizeof(unsigned));
    *c = ucs4[0];
    return 4;
}

#endif
