// The direct index of the Big5-to-UCS table, computed by the compiler from
// the table's rows.

#include "encodings/big5/big5_ucs_index.h"

#include <iterator>

#include "encodings/big5_bytes.h"
#include "encodings/big5/big5_table.h"

namespace {

constexpr big5_map_entry rows[] = {
#include "encodings/big5/big5_ucs_tab.inc"
};

static_assert(std::size(rows) == BIG5_UCS_TAB_ROWS);

constexpr bool rows_fit()
{
    for (const big5_map_entry &r : rows)
        if (!big5_is_lead(r.from_code >> 8) || !big5_is_trail(r.from_code & 0xFF) || r.to_code == 0 ||
            r.to_code > 0xFFFF)
            return false;
    return true;
}
static_assert(rows_fit(), "every row is a two-byte code and a non-zero code point below 0x10000");

constexpr std::array<uint16_t, BIG5_UCS_INDEX_SLOTS> build()
{
    std::array<uint16_t, BIG5_UCS_INDEX_SLOTS> index{};
    for (const big5_map_entry &r : rows)
        index[big5_ucs_slot(r.from_code >> 8, r.from_code & 0xFF)] = static_cast<uint16_t>(r.to_code);
    return index;
}

} // namespace

alignas(64) constexpr std::array<uint16_t, BIG5_UCS_INDEX_SLOTS> big5_ucs_index = build();
