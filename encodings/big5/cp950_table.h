// The CP950 table: Big5 as Windows' code page 950 has it (generated from ICU's
// windows-950 by gen_cp950_table.py), as two direct indexes built from its
// rows at compile time (cp950_index.cpp).
//
// A two-byte code is a lead byte 81-FE and a trail byte 40-7E or A1-FE. The
// table holds two-way rows, one-way rows (read, never written: their code
// points are written as other codes) and the user-defined areas, mapped
// one-to-one to the Private Use Area. Every code point is below 0x10000.
#ifndef ENCODINGS_BIG5_CP950_TABLE_H
#define ENCODINGS_BIG5_CP950_TABLE_H

#include <array>
#include <cstdint>

#include "encodings/big5/big5_index.h"
#include "encodings/big5/big5_ucs_index.h"
#include "encodings/big5_bytes.h"

// A byte that begins a two-byte code of CP950.
constexpr bool cp950_is_lead(unsigned b)
{
    return b >= 0x81 && b <= 0xFE;
}

// The slot of a two-byte code in the reading index: (lead - 0x81) * 256 +
// trail, for every lead byte and every byte after it (a byte that is no trail
// byte has a slot too, holding 0). Two slots more, 0, so that a 32-bit load
// at any slot stays inside the index.
inline constexpr uint32_t CP950_UCS_INDEX_SLOTS = 126 * 256 + 2;
constexpr uint32_t cp950_ucs_slot(uint32_t lead, uint32_t trail)
{
    return (lead - 0x81) * 256 + trail;
}

// The code point each two-byte code reads as, 0 for a code without one.
extern const std::array<uint16_t, CP950_UCS_INDEX_SLOTS> cp950_ucs_index;

// CP950's codes as the encoding and the kernels read them.
inline constexpr big5_ucs_table cp950_ucs = {0x81, 126, cp950_ucs_index.data()};
static_assert(CP950_UCS_INDEX_SLOTS == cp950_ucs.leads * 256 + 2 &&
                  cp950_ucs_slot(cp950_ucs.first_lead, 0) == 0,
              "the index has every slot of the lead bytes, and two more");

// The entry (big5_entry_of: the bytes in output order) of each code point
// below 0x10000: ASCII but NUL as itself, a two-byte code where CP950 has
// one, 0 where it has none. The kernels write from it as from BIG5's.
inline constexpr uint32_t CP950_INDEX_CODE_POINTS = BIG5_INDEX_CODE_POINTS;
extern const std::array<uint16_t, CP950_INDEX_CODE_POINTS> cp950_index;

// The code point of the code lead, trail (a CP950 lead byte, any byte), 0
// when it has none.
inline uint32_t cp950_ucs_of(uint32_t lead, uint32_t trail)
{
    return big5_code_point(cp950_ucs, lead, trail);
}

// The two-byte code cp is written as, 0 when there is none.
inline uint32_t cp950_code_of(uint32_t cp)
{
    return cp >= 0x80 && cp < CP950_INDEX_CODE_POINTS ? big5_char_of_entry(cp950_index[cp]) : 0;
}

#endif
