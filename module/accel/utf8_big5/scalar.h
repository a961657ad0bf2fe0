// The block steps of the kernel of UTF-8 to Big5 in plain C++: ASCII eight
// bytes at a time in a 64-bit word, no vector code.
//
// Steps over any table (Table, module/accel/big5_tables.h): scalar.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UTF8_BIG5_SCALAR_H
#define MODULE_ACCEL_UTF8_BIG5_SCALAR_H

#include "module/accel/utf8_big5/kernel.h"

namespace utf8_big5 {

namespace {

struct scalar_steps {
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(cursor &, bool) {}

    static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_scalar<1>(c, nul_is_text); }
};

// The run of a kernel with these steps: the conversion to the Big5
// variant whose writing table is Table, compiled in plain C++.
template <class Table>
void scalar_run(const gi_accel_call *call)
{
    convert<scalar_steps, Table>(call);
}

} // namespace

} // namespace utf8_big5

#endif
