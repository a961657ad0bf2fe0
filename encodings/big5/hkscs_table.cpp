// Big5-HKSCS:2008's table, its lookups and its composition table. Reading
// takes one load from a direct index over every lead byte 87-FE and byte
// after it, computed by the compiler from the rows; writing searches the
// rows by code point.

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
    const hkscs_row *end = std::end(ucs_hkscs_tab);
    const hkscs_row *r =
        std::lower_bound(std::begin(ucs_hkscs_tab), end, cp, [](const hkscs_row &row, uint32_t v) { return row.from < v; });
    return r != end && r->from == cp ? r->to : 0;
}
