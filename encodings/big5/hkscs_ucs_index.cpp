// The kernels' index of the Big5-HKSCS table, computed by the compiler from
// the table's rows (encodings/big5/hkscs_ucs_tab.inc).

#include "encodings/big5/hkscs_ucs_index.h"

#include "encodings/big5/hkscs_table.h"

namespace {

constexpr hkscs_row rows[] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
};

constexpr std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> build()
{
    std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> index{};
    for (const hkscs_row &r : rows)
        if (r.to <= 0xFFFF) index[r.from - HKSCS_FIRST_LEAD * 256] = static_cast<uint16_t>(r.to);
    return index;
}

} // namespace

alignas(64) constexpr std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> hkscs_ucs_index = build();
