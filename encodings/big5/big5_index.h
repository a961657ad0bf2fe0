// A direct index of the UCS-to-Big5 table, built from the same rows at
// compile time: one load per code point instead of a binary search. It
// answers exactly as the table lookup does.
#ifndef ENCODINGS_BIG5_BIG5_INDEX_H
#define ENCODINGS_BIG5_BIG5_INDEX_H

#include <array>
#include <bit>
#include <cstdint>

// An entry holds a Big5 character's bytes in output order, read as a native
// 16-bit value, so that storing it writes the character: a one-byte
// character (U+0001..U+007F, its own byte) is followed by a 0 byte that the
// next character overwrites, a two-byte code has its lead byte first. 0 is
// no character.
constexpr uint16_t big5_entry_of(uint16_t c)
{
    const uint16_t first = c < 0x80 ? c : static_cast<uint16_t>(c >> 8);
    const uint16_t second = c < 0x80 ? 0 : static_cast<uint16_t>(c & 0xFF);
    return std::endian::native == std::endian::little ? static_cast<uint16_t>(first | second << 8)
                                                      : static_cast<uint16_t>(first << 8 | second);
}

// The top bit of an entry's first byte: set for a two-byte code only.
inline constexpr uint16_t BIG5_ENTRY_TWO_BYTES = std::endian::native == std::endian::little ? 0x0080 : 0x8000;

constexpr uint16_t big5_char_of_entry(uint16_t e)
{
    const uint16_t first = std::endian::native == std::endian::little ? e & 0xFF : e >> 8;
    const uint16_t second = std::endian::native == std::endian::little ? e >> 8 : e & 0xFF;
    return first < 0x80 ? first : static_cast<uint16_t>(first << 8 | second);
}

// The entry of each code point below 0x10000: ASCII but NUL as itself, the
// table's rows as their codes, 0 elsewhere. The table has no row at or above
// 0x10000.
inline constexpr uint32_t BIG5_INDEX_CODE_POINTS = 0x10000;
extern const std::array<uint16_t, BIG5_INDEX_CODE_POINTS> big5_index;

// The Big5 character of cp (one byte below 0x80, two bytes from the table),
// 0 when there is none or cp is NUL.
inline uint16_t big5_char_lookup(uint32_t cp)
{
    return cp < BIG5_INDEX_CODE_POINTS ? big5_char_of_entry(big5_index[cp]) : 0;
}

// The table's Big5 code of cp, 0 where the table has no row.
inline uint16_t big5_index_lookup(uint32_t cp)
{
    return cp >= 0x80 ? big5_char_lookup(cp) : 0;
}

#endif
