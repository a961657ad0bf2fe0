// The Big5 code set's internal helpers, shared by the tables and the Big5
// encoding: the search of a table's rows, with which writing Big5 finds a
// code point's code (reading finds a code's code point in the reading index,
// big5_ucs_index.h). The classes of its bytes are the encoding's
// (encodings/big5_bytes.h).
#ifndef ENCODINGS_BIG5_BIG5_TABLE_H
#define ENCODINGS_BIG5_BIG5_TABLE_H

#include <cstddef>
#include <cstdint>

#include "encodings/big5/zh_TW.BIG5.h"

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
