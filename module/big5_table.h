// The Big5 code set's internal helpers, shared by the tables and the Big5
// encoding: the byte classes of a two-byte code, the Big5-to-UCS table that
// conversions out of Big5 use, and the table lookup.
#ifndef MODULE_BIG5_TABLE_H
#define MODULE_BIG5_TABLE_H

#include <cstddef>
#include <cstdint>

#include "module/zh_TW.BIG5.h"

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

// Big5 code -> code point, one row for each Big5 code of unicode_big5_tab:
// the same rows turned around, sorted strictly ascending by Big5 code. Not
// exported: the one-row big5_unicode_tab keeps its exported contents, and
// the reading side of the Big5 encoding searches this table instead.
inline constexpr size_t BIG5_UCS_TAB_ROWS = UNICODE_BIG5_TAB_ROWS;
extern const big5_map_entry big5_ucs_tab[BIG5_UCS_TAB_ROWS];

// Binary search of the rows tab[0] .. tab[rows - 1], sorted strictly ascending
// by from_code. Stores the to_code of the row whose from_code is code and
// returns true; returns false, storing nothing, when there is none. Reads no
// row outside the given ones.
bool big5_table_lookup(const big5_map_entry *tab, size_t rows, uint32_t code, uint32_t *to_code);

#endif
