/*
 * What the byte-oriented encodings share: the high bit of a byte, and the
 * packing of a character's bytes into an inc and back.
 *
 * An inc of a byte-oriented encoding is the character's bytes with the first
 * byte most significant: the pair A4 40 is 0xA440, the byte 41 is 0x41.
 * Compiles as C and C++.
 */
#ifndef ENCODINGS_ENCODING_COMMON_H
#define ENCODINGS_ENCODING_COMMON_H

#include <stddef.h>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/gi_assert.h"

/* The high bit of a byte; a byte below it is ASCII. */
enum { MSB = 0x80 };

/* The most bytes an inc holds. */
enum { INC_MAX_BYTES = 4 };

/*
 * The value 0-15 of a hexadecimal digit character ('0'-'9', 'A'-'F', 'a'-'f'),
 * -1 for anything else: the hex_to_int of every descriptor whose digits are
 * ASCII.
 */
static inline int ascii_hex_to_int(inc c)
{
    if (c >= '0' && c <= '9') return (int)(c - '0');
    if (c >= 'A' && c <= 'F') return (int)(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return (int)(c - 'a' + 10);
    return -1;
}

/*
 * Packs len bytes (at most 4) into *c, first byte most significant. More
 * bytes than an inc holds is a broken caller.
 */
static inline void mb_to_inc(const unsigned char *mb, size_t len, inc *c)
{
    inc value = 0;
    GI_ASSERT(len <= 4);
    for (size_t i = 0; i < len; ++i) {
        value = (value << 8) | mb[i];
    }
    *c = value;
}

/*
 * The bytes of c, from its highest non-zero byte down to the lowest, and
 * always at least the lowest (0 is the single byte 00). Stores them in mb and
 * returns their count, 1 to 4.
 */
static inline int inc_to_mb(inc c, unsigned char mb[INC_MAX_BYTES])
{
    const int len = c > 0xFFFFFFu ? 4 : c > 0xFFFFu ? 3 : c > 0xFFu ? 2 : 1;
    for (int i = 0; i < len; ++i) {
        mb[i] = (unsigned char)(c >> (8 * (len - 1 - i)));
    }
    return len;
}

#endif
