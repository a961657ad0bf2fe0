// Big5-HKSCS:2008's table (encodings/big5/gen_hkscs_table.py): its codes, the
// code points they stand for, and the four codes that stand for two code
// points (a letter and a combining mark). Not exported.
#ifndef ENCODINGS_BIG5_HKSCS_TABLE_H
#define ENCODINGS_BIG5_HKSCS_TABLE_H

#include <cstddef>
#include <cstdint>

#include "generic_iconv/generic_iconv.h"

// A byte that begins a two-byte code: Big5's A1-FE and the HKSCS rows 87-A0.
constexpr bool hkscs_is_lead(unsigned b)
{
    return b >= 0x87 && b <= 0xFE;
}

// One row of a table, sorted strictly ascending by its first field.
struct hkscs_row {
    uint32_t from;
    uint32_t to;
};

// A code that stands for a letter followed by a combining mark.
struct hkscs_pair {
    uint32_t code;
    uint32_t base;
    uint32_t mark;
};

inline constexpr size_t HKSCS_ROWS = 18451; // codes of one code point
inline constexpr size_t HKSCS_PAIRS = 4;
extern const hkscs_row hkscs_ucs_tab[HKSCS_ROWS]; // code -> code point, by code
extern const hkscs_row ucs_hkscs_tab[HKSCS_ROWS]; // code point -> code, by code point
extern const hkscs_pair hkscs_pairs[HKSCS_PAIRS];  // by code

// What a two-byte code (lead byte * 256 + trail byte) reads as: its code
// point in *cp and 1, a pair in *pair and 2, or 0 when it has no character.
int hkscs_decode(uint32_t code, uint32_t *cp, const hkscs_pair **pair);

// The code of a code point above ASCII, 0 when the table has none.
uint32_t hkscs_encode(uint32_t cp);

// The composition table of a module writing Big5-HKSCS from UCS-4 or UTF-8
// (whose incs are code points): each pair's letter and mark, read as the
// composition code of the pair's code, which the writer maps to that code.
// A composition code is GI_INC_DECOMP_FIRST plus the code, a value no reader
// yields (generic_iconv.h).
extern const comp_entry hkscs_composition[HKSCS_PAIRS];

constexpr inc hkscs_composition_code(uint32_t code)
{
    return GI_INC_DECOMP_FIRST | code;
}

#endif
