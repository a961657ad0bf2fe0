// The block steps of the kernel of UTF-8 to Big5 with SSE2: runs of ASCII
// sixteen bytes at a time; everything else as the scalar kernel does it.
//
// Steps over any table (Table, module/accel/big5_tables.h): sse2.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UTF8_BIG5_SSE2_H
#define MODULE_ACCEL_UTF8_BIG5_SSE2_H

#include "module/accel/utf8_big5/kernel.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

namespace {

struct sse2_steps {
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(cursor &, bool) {}

    static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_sse2<1>(c, nul_is_text); }
};

// The run of a kernel with these steps: the conversion to the Big5
// variant whose writing table is Table, compiled for SSE2.
template <class Table>
__attribute__((target("sse2"))) void sse2_run(const gi_accel_call *call)
{
    convert<sse2_steps, Table>(call);
}

} // namespace

} // namespace utf8_big5

#endif

#endif
