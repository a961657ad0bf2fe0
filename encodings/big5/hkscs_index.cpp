// The kernels' index for writing Big5-HKSCS, computed by the compiler from
// the table's rows (encodings/big5/ucs_hkscs_tab.inc).

#include "encodings/big5/hkscs_index.h"

#include "encodings/big5/hkscs_table.h"

namespace {

constexpr hkscs_row rows[] = {
#include "encodings/big5/ucs_hkscs_tab.inc"
};

constexpr std::array<uint16_t, BIG5_INDEX_CODE_POINTS> build()
{
    std::array<uint16_t, BIG5_INDEX_CODE_POINTS> index{};
    for (uint16_t ascii = 1; ascii < 0x80; ++ascii) index[ascii] = big5_entry_of(ascii);
    for (const hkscs_row &r : rows)
        if (r.from < BIG5_INDEX_CODE_POINTS && !hkscs_step_owns(r.from))
            index[r.from] = big5_entry_of(static_cast<uint16_t>(r.to));
    return index;
}

// A kernel that loads entries two at a time loads that of U+FFFE for U+FFFF.
static_assert(build()[0xFFFE] == 0 && build()[0xFFFF] == 0, "U+FFFE and U+FFFF have no row");

} // namespace

alignas(64) constexpr std::array<uint16_t, BIG5_INDEX_CODE_POINTS> hkscs_index = build();
