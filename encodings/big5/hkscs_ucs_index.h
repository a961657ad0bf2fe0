// A direct index of the Big5-HKSCS table for the kernels that read it, built
// from the same rows at compile time: every code whose character is one
// code point. Those beyond the BMP are held in a second, small table, their
// entries in the index values of the surrogate range that name their place
// there (big5_ucs_table). The four codes of a letter and a mark are the
// step's.
#ifndef ENCODINGS_BIG5_HKSCS_UCS_INDEX_H
#define ENCODINGS_BIG5_HKSCS_UCS_INDEX_H

#include <array>
#include <cstdint>

#include "encodings/big5/big5_ucs_index.h"

// The slot of a two-byte code: (lead byte - 0x87) * 256 + trail byte, for
// every lead byte 87-FE and every byte after it; two slots more, 0, so that
// a 32-bit load at any slot stays inside the index.
inline constexpr uint32_t HKSCS_FIRST_LEAD = 0x87;
inline constexpr uint32_t HKSCS_LEADS = 0xFF - HKSCS_FIRST_LEAD;
inline constexpr uint32_t HKSCS_UCS_INDEX_SLOTS = HKSCS_LEADS * 256 + 2;

// The entry of each code, 0 where the kernels leave it to the step.
extern const std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> hkscs_ucs_index;

// The code points beyond the BMP, in the order of their codes.
inline constexpr uint32_t HKSCS_BEYOND_CODES = 1713;
extern const std::array<uint32_t, HKSCS_BEYOND_CODES> hkscs_ucs_beyond;

// Big5-HKSCS's codes as the kernels read them.
inline constexpr big5_ucs_table hkscs_ucs = {HKSCS_FIRST_LEAD, HKSCS_LEADS, hkscs_ucs_index.data(),
                                             hkscs_ucs_beyond.data()};

#endif
