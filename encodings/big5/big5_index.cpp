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
static_assert(rows[std::size(rows) - 1].from_code < BIG5_INDEX_CODE_POINTS, "the index covers every row");

constexpr bool codes_fit()
{
    for (const big5_map_entry &r : rows)
        if (r.to_code == 0 || r.to_code > 0xFFFF) return false;
    return true;
}
static_assert(codes_fit(), "every Big5 code is a non-zero 16-bit value");
static_assert(rows[0].from_code >= 0x80, "ASCII is not in the table");
// A kernel that loads entries two at a time (a 32-bit load at an entry) loads
// the entry of U+FFFE for U+FFFF, so as not to read past the index: both are 0.
static_assert(rows[std::size(rows) - 1].from_code < BIG5_INDEX_CODE_POINTS - 2, "U+FFFE and U+FFFF have no row");

constexpr std::array<uint16_t, BIG5_INDEX_CODE_POINTS> build()
{
    std::array<uint16_t, BIG5_INDEX_CODE_POINTS> index{};
    for (uint16_t ascii = 1; ascii < 0x80; ++ascii) index[ascii] = big5_entry_of(ascii);
    for (const big5_map_entry &r : rows) index[r.from_code] = big5_entry_of(static_cast<uint16_t>(r.to_code));
    return index;
}

} // namespace

alignas(64) constexpr std::array<uint16_t, BIG5_INDEX_CODE_POINTS> big5_index = build();
