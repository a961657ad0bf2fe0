// The block steps of the kernels that read Big5 in plain C++: ASCII eight
// bytes at a time in a 64-bit word, no vector code.
#ifndef MODULE_ACCEL_BIG5_READING_SCALAR_H
#define MODULE_ACCEL_BIG5_READING_SCALAR_H

#include "module/accel/big5_reading/kernel.h"

namespace big5_reading {

namespace {

struct scalar_steps {
    template <size_t Width> static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_scalar<Width>(c, nul_is_text); }
    static constexpr bool has_code_blocks = false;
    template <class Target, const big5_ucs_table &Table> static bool code_blocks(cursor &, bool) { return false; }
};

// The run of a kernel with these steps: the conversion to Target of the
// Big5 variant that Table reads, compiled in plain C++.
template <class Target, const big5_ucs_table &Table>
void scalar_run(const gi_accel_call *call)
{
    convert<Target, scalar_steps, Table>(call);
}

} // namespace

} // namespace big5_reading

#endif
