// The kernels' index of the Big5-HKSCS table, computed by the compiler from
// the table's rows (encodings/big5/hkscs_ucs_tab.inc).

#include "encodings/big5/hkscs_ucs_index.h"

#include "encodings/big5/hkscs_table.h"

namespace {

constexpr hkscs_row rows[] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
};

constexpr big5_built_index<HKSCS_LEADS> build()
{
    big5_built_index<HKSCS_LEADS> b{HKSCS_FIRST_LEAD};
    for (const hkscs_row &r : rows)
        if (r.to <= 0xFFFF) b.put(r.from, r.to);
    return b;
}
constexpr big5_built_index<HKSCS_LEADS> built = build();
static_assert(built.ok && built.codes.size() == HKSCS_UCS_INDEX_SLOTS, "every code of the lead bytes 87-FE");

} // namespace

alignas(64) constexpr std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> hkscs_ucs_index = built.codes;
