// The kernel of UTF-8 to Big5 in plain C++: ASCII eight bytes at a time in
// a 64-bit word, no vector code.

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/pairs.h"

namespace utf8_big5 {

namespace {

struct scalar_steps {
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(cursor &, bool) {}

    static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_scalar<1>(c, nul_is_text); }
};

void run(const gi_accel_call *call) { convert<scalar_steps, accel::big5_writing_table>(call); }

} // namespace

const gi_accelerator scalar = {"scalar", nullptr, run};

} // namespace utf8_big5
