// The kernels of Big5 to UCS-4LE and to UTF-8 in plain C++: ASCII eight
// bytes at a time in a 64-bit word, no vector code.

#include "module/accel/big5_ucs/kernel.h"
#include "module/accel/big5_ucs/kernels.h"

namespace big5_ucs {

namespace {

struct scalar {
    template <size_t Width> static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_scalar<Width>(c, nul_is_text); }
    static constexpr bool has_code_blocks = false;
    template <class Target> static void code_blocks(cursor &, bool) {}
};

} // namespace

const gi_accelerator scalar_to_ucs4le = {"scalar", nullptr, convert<ucs4le_target, scalar>};
const gi_accelerator scalar_to_utf8 = {"scalar", nullptr, convert<utf8_target, scalar>};

} // namespace big5_ucs
