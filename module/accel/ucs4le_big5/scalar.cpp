// The kernel of UCS-4LE to Big5 in plain C++: the table's characters four at
// a time, no vector code.

#include "module/accel/ucs4le_big5/kernel.h"
#include "module/accel/pairs.h"

namespace ucs4le_big5 {

namespace {

struct scalar_steps {
    static constexpr bool has_ascii_blocks = false;
    static void ascii_blocks(cursor &) {}
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(const char_rules &, cursor &, size_t &) {}
};

} // namespace

const gi_accelerator scalar = {"scalar", nullptr, convert<scalar_steps, accel::big5_writing_table>};

} // namespace ucs4le_big5
