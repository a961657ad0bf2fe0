// A direct index of the Big5-to-UCS table, built from the same rows at
// compile time: one load per two-byte code instead of a binary search. It
// answers exactly as the table lookup does.
#ifndef ENCODINGS_BIG5_BIG5_UCS_INDEX_H
#define ENCODINGS_BIG5_BIG5_UCS_INDEX_H

#include <array>
#include <cstdint>

// The slot of a two-byte code: (lead byte - 0xA1) * 256 + trail byte, for
// every lead byte A1-FE and every byte after it, so that a byte that is no
// trail byte has a slot too (holding 0). Two slots more, 0, so that a
// 32-bit load at any slot stays inside the index.
inline constexpr uint32_t BIG5_UCS_INDEX_SLOTS = 94 * 256 + 2;

constexpr uint32_t big5_ucs_slot(uint32_t lead, uint32_t trail) { return (lead - 0xA1) * 256 + trail; }

// The code point of each code (every row's is below 0x10000), 0 where the
// table has no row.
extern const std::array<uint16_t, BIG5_UCS_INDEX_SLOTS> big5_ucs_index;

#endif
