// The block steps of the kernels that read Big5 with SSE2: runs of ASCII
// sixteen bytes at a time; everything else as the scalar steps do it.
#ifndef MODULE_ACCEL_BIG5_READING_SSE2_H
#define MODULE_ACCEL_BIG5_READING_SSE2_H

#include "module/accel/big5_reading/kernel.h"

#if GI_ACCEL_X86

namespace big5_reading {

namespace {

struct sse2_steps {
    template <size_t Width> static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_sse2<Width>(c, nul_is_text); }
    static constexpr bool has_code_blocks = false;
    template <class Target, const big5_ucs_table &Table> static bool code_blocks(cursor &, bool) { return false; }
};

// The run of a kernel with these steps: the conversion to Target of the
// Big5 variant that Table reads, compiled for SSE2.
template <class Target, const big5_ucs_table &Table>
__attribute__((target("sse2"))) void sse2_run(const gi_accel_call *call)
{
    convert<Target, sse2_steps, Table>(call);
}

} // namespace

} // namespace big5_reading

#endif

#endif
