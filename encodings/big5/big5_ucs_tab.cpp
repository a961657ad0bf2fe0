// The Big5-to-UCS table of the modules that read Big5 (the encoding
// big5_reading in their build data): every code of unicode_big5_tab back to
// its code point, so that both round trips give back what they started
// with.

#include <array>
#include <cstddef>
#include <iterator>

#include "encodings/big5_bytes.h"
#include "encodings/big5/big5_table.h"

constexpr big5_map_entry big5_ucs_tab[BIG5_UCS_TAB_ROWS] = {
#include "encodings/big5/big5_ucs_tab.inc"
};

const big5_rows big5_reading_rows = {big5_ucs_tab, BIG5_UCS_TAB_ROWS};

namespace {

// The forward rows, and the reverse ones as generated, for the checks below
// only: the reverse list is counted apart from big5_ucs_tab, whose declared
// size would pad a short list with zero rows.
constexpr big5_map_entry forward_rows[] = {
#include "encodings/big5/unicode_big5_tab.inc"
};
constexpr big5_map_entry generated_rows[] = {
#include "encodings/big5/big5_ucs_tab.inc"
};

// Whether big5_ucs_tab holds exactly the forward rows turned around. Both
// have the same count and are sorted by their own from_code, so it suffices
// that every reverse row has a forward row with the same pair, found through
// a slot per two-byte code that the forward rows fill once each.
constexpr bool reverse_is_inverse()
{
    constexpr uint32_t NONE = 0;
    std::array<uint32_t, BIG5_TWO_BYTE_CODES> ucs_of{};
    for (const big5_map_entry &row : forward_rows) {
        const uint32_t lead = row.to_code >> 8, trail = row.to_code & 0xFF;
        if (!big5_is_lead(lead) || !big5_is_trail(trail) || row.from_code == NONE) return false;
        uint32_t &slot = ucs_of[big5_pair_index(lead, trail)];
        if (slot != NONE) return false; // two code points for one Big5 code
        slot = row.from_code;
    }
    for (const big5_map_entry &row : big5_ucs_tab) {
        const uint32_t lead = row.from_code >> 8, trail = row.from_code & 0xFF;
        if (!big5_is_lead(lead) || !big5_is_trail(trail)) return false;
        if (ucs_of[big5_pair_index(lead, trail)] != row.to_code) return false;
    }
    return true;
}

static_assert(std::size(forward_rows) == BIG5_UCS_TAB_ROWS, "the forward table has the wrong number of rows");
static_assert(std::size(generated_rows) == BIG5_UCS_TAB_ROWS, "the generated reverse table has the wrong number of rows");
static_assert(big5_strictly_ascending(big5_ucs_tab, std::size(big5_ucs_tab)),
              "big5_ucs_tab is not sorted strictly ascending by from_code");
static_assert(reverse_is_inverse(), "big5_ucs_tab is not unicode_big5_tab turned around");

} // namespace
