/*
 * What the UCS encodings and the kernels that read them share: the
 * replacement character, the legal UCS-4 values, the byte-order state, and
 * the identity maps between an inc and UCS-4. The escape prefixes are the
 * engine's (generic_iconv.h), the hex-digit value is ascii_hex_to_int
 * (encoding_common.h).
 */
#ifndef ENCODINGS_UCS_COMMON_H
#define ENCODINGS_UCS_COMMON_H

#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/gi_assert.h"

/* The replacement character of every encoding here, "?": at once a UCS-4
 * value and the inc of "?" in each of them. */
inline constexpr uint32_t GENERIC_UCS4_NON_ID_CHARS[1] = {0x3F};

/* U+FEFF, which a reader consumes as the skip value. */
inline constexpr uint32_t UCS_BYTE_ORDER_MARK = 0xFEFF;

/* A value that UCS-4 text may hold: up to 0x7FFFFFFF, neither a surrogate
 * nor U+FFFE or U+FFFF. */
constexpr bool ucs4_legal(uint32_t v)
{
    return v <= 0x7FFFFFFF && (v < 0xD800 || v > 0xDFFF) && v != 0xFFFE && v != 0xFFFF;
}

/* Byte-order state of one side of a conversion. */
struct unicode_udata {
    unsigned endianness_set : 4;
    unsigned little_endian : 4;
    unsigned bom_done : 4;
};

/* The byte order of UCS-4LE, fixed at the first character: little-endian,
 * no mark written. */
inline void ucs4le_assign_byte_order(unicode_udata *u)
{
    u->little_endian = 1;
    u->endianness_set = 1;
    u->bom_done = 1;
}

/* The ucs4_to_inc of the UCS encodings, whose incs are code points: stores
 * the one UCS-4 value as the inc; never reports a missing mapping. */
inline int ucs4_as_inc(inc *c, const uint32_t *ucs4, size_t ucs4_len)
{
    GI_ASSERT(ucs4_len == sizeof(unsigned));
    *c = ucs4[0];
    return 4;
}

#endif
