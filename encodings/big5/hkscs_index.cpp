// The kernels' index for writing Big5-HKSCS, computed by the compiler from
// the table's rows (encodings/big5/ucs_hkscs_tab.inc).

#include "encodings/big5/hkscs_index.h"

#include "encodings/big5/hkscs_table.h"

namespace {

constexpr hkscs_row rows[] = {
#include "encodings/big5/ucs_hkscs_tab.inc"
};

constexpr big5_built_entries build()
{
    big5_built_entries b;
    for (const hkscs_row &r : rows)
        if (!hkscs_step_owns(r.from)) b.put(r.from, r.to);
    return b;
}
constexpr big5_built_entries built = build();
static_assert(built.ok, "every code point 80-FFFD written once, as a two-byte code");

} // namespace

alignas(64) constexpr std::array<uint16_t, BIG5_INDEX_CODE_POINTS> hkscs_index = built.entries;
