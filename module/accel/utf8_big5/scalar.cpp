// The kernel of UTF-8 to Big5 in plain C++: ASCII eight bytes at a time in
// a 64-bit word, no vector code.

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/utf8_big5/kernels.h"

namespace utf8_big5 {

namespace {

struct scalar {
    static constexpr bool has_table_blocks = false;
    static void table_blocks(const uint16_t *, cursor &, bool) {}

    static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_scalar<1>(c, nul_is_text); }
};

} // namespace

const gi_accelerator scalar_kernel = {"scalar", nullptr, convert<scalar>};

} // namespace utf8_big5
