// The reading index of our Big5 table, computed by the compiler from the
// table's own rows (unicode_big5_tab, code point to code) turned around, and
// what the modules that read Big5 read through it.

#include "encodings/big5/big5_ucs_index.h"

namespace {

constexpr big5_row rows[] = {
#include "encodings/big5/unicode_big5_tab.inc"
};

constexpr big5_built_index<94> built = big5_ucs_index_of<94>(rows, 0xA1);
static_assert(built.ok, "every row is a two-byte code of A1-FE, with a code point 1-FFFF, each code in one row only");
static_assert(built.codes.size() == BIG5_UCS_INDEX_SLOTS);

} // namespace

alignas(64) constexpr std::array<uint16_t, BIG5_UCS_INDEX_SLOTS> big5_ucs_index = built.codes;

const big5_ucs_table big5_read_table = big5_ucs;
