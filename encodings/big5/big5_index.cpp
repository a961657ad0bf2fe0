// The direct index of the UCS-to-Big5 table, computed by the compiler from
// the table's rows.

#include "encodings/big5/big5_index.h"

#include <cstddef>
#include <iterator>

#include "encodings/big5/zh_TW.BIG5.h"

namespace {

constexpr big5_map_entry rows[] = {
#include "encodings/big5/unicode_big5_tab.inc"
};

static_assert(std::size(rows) == UNICODE_BIG5_TAB_ROWS);

constexpr big5_built_entries build()
{
    big5_built_entries b;
    for (const big5_map_entry &r : rows) b.put(r.from_code, r.to_code);
    return b;
}
constexpr big5_built_entries built = build();
static_assert(built.ok, "every row a code point 80-FFFD written once, as a two-byte code");

} // namespace

alignas(64) constexpr std::array<uint16_t, BIG5_INDEX_CODE_POINTS> big5_index = built.entries;
