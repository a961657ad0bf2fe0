// A direct index of the Big5-HKSCS table for the kernels that read it, built
// from the same rows at compile time: the code point of every code whose
// character is one code point below 0x10000. Beyond the BMP and the four
// codes of a letter and a mark are the step's.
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

// The code point of each code, 0 where the kernels leave it to the step.
extern const std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> hkscs_ucs_index;

// Big5-HKSCS's codes as the kernels read them.
inline constexpr big5_ucs_table hkscs_ucs = {HKSCS_FIRST_LEAD, HKSCS_LEADS, hkscs_ucs_index.data()};

#endif
