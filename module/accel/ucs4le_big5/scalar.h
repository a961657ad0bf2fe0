// The block steps of the kernel of UCS-4LE to Big5 in plain C++: the table's
// characters four at a time, no vector code.
//
// Steps over any table (Table, module/accel/big5_tables.h): scalar.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_SCALAR_H
#define MODULE_ACCEL_UCS4LE_BIG5_SCALAR_H

#include "module/accel/ucs4le_big5/kernel.h"

namespace ucs4le_big5 {

namespace {

struct scalar_steps {
    static constexpr bool has_ascii_blocks = false;
    static void ascii_blocks(cursor &) {}
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(const char_rules &, cursor &, size_t &) {}
};

} // namespace

} // namespace ucs4le_big5

#endif
