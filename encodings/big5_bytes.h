// The bytes of the Big5 code set: which begin a two-byte code, which may
// follow, and the place of a two-byte code among all of them. Shared by the
// encoding's reader, the dense code and the tables.
#ifndef ENCODINGS_BIG5_BYTES_H
#define ENCODINGS_BIG5_BYTES_H

#include <cstdint>

// A byte that begins a two-byte code.
constexpr bool big5_is_lead(unsigned b)
{
    return b >= 0xA1 && b <= 0xFE;
}

// A byte that may follow a lead byte.
constexpr bool big5_is_trail(unsigned b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// The position 0..14,757 of a two-byte code among all of them, in code
// order: lead byte first, then the trail bytes 40-7E before A1-FE.
inline constexpr uint32_t BIG5_TWO_BYTE_CODES = 94 * 157;
constexpr uint32_t big5_pair_index(uint32_t lead, uint32_t trail)
{
    return (lead - 0xA1) * 157 + (trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63);
}

#endif
