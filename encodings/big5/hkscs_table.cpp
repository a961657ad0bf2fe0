// Big5-HKSCS:2008's table, its lookups and its composition table. Reading
// takes one load from a direct index over every lead byte 87-FE and byte
// after it, computed by the compiler from the rows; writing one from the
// kernels' index of the BMP (hkscs_index.h); beyond the BMP writing
// searches the rows.

#include "encodings/big5/hkscs_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "encodings/big5/hkscs_index.h"

namespace {

constexpr hkscs_row by_code[] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
};
constexpr hkscs_row by_code_point[] = {
#include "encodings/big5/ucs_hkscs_tab.inc"
};
constexpr hkscs_pair pairs[] = {
#include "encodings/big5/hkscs_pairs_tab.inc"
};

static_assert(std::size(by_code) == HKSCS_ROWS && std::size(by_code_point) == HKSCS_ROWS);
static_assert(std::size(pairs) == HKSCS_PAIRS);

// An index slot: (lead byte - 0x87) * 256 + the byte after it. It holds the
// code point, PAIR_SLOT + the pair's place for a composed code, 0 for none.
constexpr uint32_t LEAD_FIRST = 0x87;
constexpr uint32_t SLOTS = (0xFF - LEAD_FIRST) * 256;
constexpr uint32_t PAIR_SLOT = 0x80000000;

constexpr std::array<uint32_t, SLOTS> build_index()
{
    std::array<uint32_t, SLOTS> index{};
    for (const hkscs_row &r : by_code) index[r.from - LEAD_FIRST * 256] = r.to;
    for (uint32_t i = 0; i < HKSCS_PAIRS; ++i) index[pairs[i].code - LEAD_FIRST * 256] = PAIR_SLOT + i;
    return index;
}

constexpr std::array<uint32_t, SLOTS> code_index = build_index();

// Below 0x10000 writing takes the kernels' index (hkscs_index.h), one load
// in place of a search of the rows, whose random probes miss the caches;
// it leaves out the two letters that the composition takes, whose codes are
// these.
constexpr uint32_t BMP = BIG5_INDEX_CODE_POINTS;

constexpr uint32_t code_of_row(uint32_t cp)
{
    for (const hkscs_row &r : by_code_point)
        if (r.from == cp) return r.to;
    return 0;
}
constexpr uint32_t CAPITAL_E_CIRCUMFLEX = code_of_row(0xCA), SMALL_E_CIRCUMFLEX = code_of_row(0xEA);
static_assert(CAPITAL_E_CIRCUMFLEX != 0 && SMALL_E_CIRCUMFLEX != 0 && hkscs_step_owns(0xCA) && hkscs_step_owns(0xEA),
              "the index leaves out U+00CA and U+00EA, which the table has");

// The rows of code points beyond the BMP: the last of the rows by code point.
constexpr size_t first_beyond_bmp()
{
    size_t i = 0;
    while (i < HKSCS_ROWS && by_code_point[i].from < BMP) ++i;
    return i;
}
constexpr size_t BEYOND_BMP = first_beyond_bmp();

constexpr bool rows_fit()
{
    for (const hkscs_row &r : by_code)
        if (!hkscs_is_lead(r.from >> 8) || r.to < 0x80 || r.to >= PAIR_SLOT) return false;
    return true;
}
static_assert(rows_fit(), "every row is a two-byte code and a code point above ASCII");

} // namespace

const hkscs_row hkscs_ucs_tab[HKSCS_ROWS] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
};
const hkscs_row ucs_hkscs_tab[HKSCS_ROWS] = {
#include "encodings/big5/ucs_hkscs_tab.inc"
};
const hkscs_pair hkscs_pairs[HKSCS_PAIRS] = {
#include "encodings/big5/hkscs_pairs_tab.inc"
};

const comp_entry hkscs_composition[HKSCS_PAIRS] = {
    {{pairs[0].base, pairs[0].mark}, 2, hkscs_composition_code(pairs[0].code)},
    {{pairs[1].base, pairs[1].mark}, 2, hkscs_composition_code(pairs[1].code)},
    {{pairs[2].base, pairs[2].mark}, 2, hkscs_composition_code(pairs[2].code)},
    {{pairs[3].base, pairs[3].mark}, 2, hkscs_composition_code(pairs[3].code)},
};

int hkscs_decode(uint32_t code, uint32_t *cp, const hkscs_pair **pair)
{
    const uint32_t lead = code >> 8;
    if (lead < LEAD_FIRST || lead > 0xFE) return 0;
    const uint32_t slot = code_index[code - LEAD_FIRST * 256];
    if (slot == 0) return 0;
    if (slot >= PAIR_SLOT) {
        *pair = &hkscs_pairs[slot - PAIR_SLOT];
        return 2;
    }
    *cp = slot;
    return 1;
}

uint32_t hkscs_encode(uint32_t cp)
{
    if (cp < BMP) {
        if (cp == 0xCA) return CAPITAL_E_CIRCUMFLEX;
        if (cp == 0xEA) return SMALL_E_CIRCUMFLEX;
        return big5_char_of_entry(hkscs_index[cp]);
    }
    const hkscs_row *end = std::end(ucs_hkscs_tab);
    const hkscs_row *r = std::lower_bound(ucs_hkscs_tab + BEYOND_BMP, end, cp,
                                          [](const hkscs_row &row, uint32_t v) { return row.from < v; });
    return r != end && r->from == cp ? r->to : 0;
}
