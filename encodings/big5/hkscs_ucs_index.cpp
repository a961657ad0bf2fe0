// The kernels' index of the Big5-HKSCS table, computed by the compiler from
// the table's rows (encodings/big5/hkscs_ucs_tab.inc).

#include "encodings/big5/hkscs_ucs_index.h"

#include "encodings/big5/hkscs_table.h"

namespace {

constexpr hkscs_row rows[] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
};

struct built_tables {
    big5_built_index<HKSCS_LEADS> index{HKSCS_FIRST_LEAD};
    std::array<uint32_t, HKSCS_BEYOND_CODES> beyond{};
    bool ok = true; // the code points beyond the BMP fill beyond, and none below is of the surrogate range
};

constexpr built_tables build()
{
    built_tables b;
    uint32_t k = 0;
    for (const hkscs_row &r : rows) {
        if (r.to <= 0xFFFF) {
            b.ok = b.ok && (r.to & 0xF800) != BIG5_BEYOND_FIRST_ENTRY;
            b.index.put(r.from, r.to);
        } else if (k < HKSCS_BEYOND_CODES) {
            b.index.put(r.from, BIG5_BEYOND_FIRST_ENTRY + k);
            b.beyond[k++] = r.to;
        } else {
            b.ok = false;
        }
    }
    b.ok = b.ok && k == HKSCS_BEYOND_CODES && k <= BIG5_BEYOND_MOST;
    return b;
}
constexpr built_tables built = build();
static_assert(built.index.ok && built.index.codes.size() == HKSCS_UCS_INDEX_SLOTS, "every code of the lead bytes 87-FE");
static_assert(built.ok, "every code point beyond the BMP named by an entry of the surrogate range, apart from the rest");

} // namespace

alignas(64) constexpr std::array<uint16_t, HKSCS_UCS_INDEX_SLOTS> hkscs_ucs_index = built.index.codes;
alignas(64) constexpr std::array<uint32_t, HKSCS_BEYOND_CODES> hkscs_ucs_beyond = built.beyond;
