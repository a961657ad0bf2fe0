// A direct index of the UCS-to-Big5 table, built from the same rows at
// compile time: one load per code point instead of a binary search. It
// answers exactly as the table lookup does.
#ifndef ENCODINGS_BIG5_BIG5_INDEX_H
#define ENCODINGS_BIG5_BIG5_INDEX_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Writes the character of an entry: two bytes are stored either way (the
// caller has room for them), the pointer advances by its length, without a
// branch on it, which mixed text would mispredict. The byte past a one-byte
// character is the next character's to overwrite. Kernels and the Python
// codec write entries with this and big5_put_last_entry.
inline void big5_put_entry(unsigned char *&out, uint16_t e)
{
    std::memcpy(out, &e, 2);
    out += 1 + static_cast<size_t>((e & BIG5_ENTRY_TWO_BYTES) != 0);
}

// The same for the last character of a block: exactly its bytes, so that
// nothing is left past the output.
inline void big5_put_last_entry(unsigned char *&out, uint16_t e)
{
    unsigned char b[2];
    std::memcpy(b, &e, 2);
    // The second store is the second byte of a two-byte code, else the
    // first byte again.
    const size_t second = (e & BIG5_ENTRY_TWO_BYTES) != 0 ? 1 : 0;
    out[0] = b[0];
    out[second] = b[second];
    out += 1 + second;
}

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

// The writing index of a Big5 variant, built at compile time by put() for
// every code point the variant writes as a two-byte code, ASCII but NUL
// being itself from the start. Every variant's writing index is built by
// this one. ok false where a code point is ASCII, put twice or U+FFFE or
// above (a kernel that loads two entries at U+FFFF loads U+FFFE's too: both
// stay 0), or a code is no two-byte code 8000-FFFF.
struct big5_built_entries {
    std::array<uint16_t, BIG5_INDEX_CODE_POINTS> entries{};
    bool ok = true;

    constexpr big5_built_entries()
    {
        for (uint16_t ascii = 1; ascii < 0x80; ++ascii) entries[ascii] = big5_entry_of(ascii);
    }

    constexpr void put(uint32_t code_point, uint32_t code)
    {
        if (code_point < 0x80 || code_point >= BIG5_INDEX_CODE_POINTS - 2 || code < 0x8000 || code > 0xFFFF ||
            entries[code_point] != 0) {
            ok = false;
            return;
        }
        entries[code_point] = big5_entry_of(static_cast<uint16_t>(code));
    }
};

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
