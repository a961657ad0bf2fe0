// A direct index of the UCS-to-Big5 table, built from the same rows at
// compile time: one load per code point instead of a binary search. It
// answers exactly as the table lookup does.
#ifndef MODULE_BIG5_INDEX_H
#define MODULE_BIG5_INDEX_H

#include <array>
#include <cstdint>

// The Big5 code of each code point below 0x10000, 0 where the table has no
// row. The table has no row at or above 0x10000.
extern const std::array<uint16_t, 0x10000> big5_index;

inline uint16_t big5_index_lookup(uint32_t cp)
{
    return cp < big5_index.size() ? big5_index[cp] : 0;
}

#endif
