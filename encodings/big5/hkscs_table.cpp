// Big5-HKSCS:2008's table, its lookups and its composition table. Reading
// takes one load from a direct index over every lead byte 87-FE and byte
// after it, writing one from an index of the BMP, both computed by the
// compiler from the rows; beyond the BMP writing searches the rows.

#include "encodings/big5/hkscs_table.h"

#include <algorithm>
#include <array>
#include <iterator>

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

constexpr std::array<uint32_t, SLOTS> index = build_index();

// The code of each code point below 0x10000, 0 for none: one load in place
// of a search of the rows, whose random probes miss the caches.
constexpr uint32_t BMP = 0x10000;

constexpr std::array<uint16_t, BMP> build_bmp_codes()
{
    std::array<uint16_t, BMP> codes{};
    for (const hkscs_row &r : by_code)
        if (r.to < BMP) codes[r.to] = static_cast<uint16_t>(r.from);
    return codes;
}

constexpr std::array<uint16_t, BMP> bmp_codes = build_bmp_codes();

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
    const uint32_t slot = index[code - LEAD_FIRST * 256];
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
    if (cp < BMP) return bmp_codes[cp];
    const hkscs_row *end = std::end(ucs_hkscs_tab);
    const hkscs_row *r = std::lower_bound(ucs_hkscs_tab + BEYOND_BMP, end, cp,
                                          [](const hkscs_row &row, uint32_t v) { return row.from < v; });
    return r != end && r->from == cp ? r->to : 0;
}
