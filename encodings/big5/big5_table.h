// The Big5 code set's internal helpers, shared by the tables and the Big5
// encoding: the Big5-to-UCS rows that reading Big5 searches, and the table
// lookup. The classes of its bytes are the encoding's (encodings/big5_bytes.h).
#ifndef ENCODINGS_BIG5_BIG5_TABLE_H
#define ENCODINGS_BIG5_BIG5_TABLE_H

#include <cstddef>
#include <cstdint>

#include "encodings/big5/zh_TW.BIG5.h"

// Rows of a table sorted strictly ascending by from_code.
struct big5_rows {
    const big5_map_entry *rows;
    size_t count;
};

// The Big5-to-UCS rows that reading Big5 (big5_inc_to_ucs4) searches. Each
// module links one definition, chosen by the encoding its build data names:
// big5_reading (encodings/big5/big5_ucs_tab.cpp) for the modules that read Big5,
// every code of unicode_big5_tab back to its code point; big5_writing
// (encodings/big5/big5_no_ucs_tab.cpp) for a module that only writes Big5, the one
// zero row of big5_unicode_tab, in which no two-byte code is found.
extern const big5_rows big5_reading_rows;

// Big5 code -> code point, one row for each Big5 code of unicode_big5_tab:
// the same rows turned around, sorted strictly ascending by Big5 code. Not
// exported (the one-row big5_unicode_tab keeps its exported contents), and
// defined only where big5_reading is linked.
inline constexpr size_t BIG5_UCS_TAB_ROWS = UNICODE_BIG5_TAB_ROWS;
extern const big5_map_entry big5_ucs_tab[BIG5_UCS_TAB_ROWS];

// Whether the rows tab[0] .. tab[rows - 1] are sorted strictly ascending by
// from_code, as every table must be for its search.
constexpr bool big5_strictly_ascending(const big5_map_entry *tab, size_t rows)
{
    for (size_t i = 1; i < rows; ++i) {
        if (tab[i - 1].from_code >= tab[i].from_code) return false;
    }
    return true;
}

// Binary search of the rows tab[0] .. tab[rows - 1], sorted strictly ascending
// by from_code. Stores the to_code of the row whose from_code is code and
// returns true; returns false, storing nothing, when there is none. Reads no
// row outside the given ones.
bool big5_table_lookup(const big5_map_entry *tab, size_t rows, uint32_t code, uint32_t *to_code);

#endif
