// The tables the writing kernels write from, as the parameter (Table) of
// their algorithms: a Big5 variant (BIG5, CP950, Big5-HKSCS) runs the same
// kernels with its own index and descriptor by a record of the same shape.
//
// Writing Big5 (UCS-4LE or UTF-8 to Big5): Table::desc, the target's
// descriptor (for the substitutes of a character it lacks); Table::index,
// the entry (big5_entry_of) of each code point below
// BIG5_INDEX_CODE_POINTS, 0 for none.
// Reading Big5 (Big5 to UCS-4LE or UTF-8) takes the variant's big5_ucs_table
// (encodings/big5/big5_ucs_index.h) itself.
#ifndef MODULE_ACCEL_BIG5_TABLES_H
#define MODULE_ACCEL_BIG5_TABLES_H

#include <cstdint>

#include "encodings/BIG5-HKSCS.h"
#include "encodings/BIG5.h"
#include "encodings/CP950.h"
#include "encodings/big5/big5_index.h"
#include "encodings/big5/cp950_table.h"
#include "encodings/big5/hkscs_index.h"
#include "encodings/big5/hkscs_table.h"

namespace accel {

struct big5_writing_table {
    static const encoding_desc *desc() { return &big5_desc; }
    static const uint16_t *index() { return big5_index.data(); }
};

struct cp950_writing_table {
    static const encoding_desc *desc() { return &cp950_desc; }
    static const uint16_t *index() { return cp950_index.data(); }
};

// Big5-HKSCS: Table::step_owns(cp) names the code points without an entry
// that are still the step's to write, not characters the table lacks.
struct hkscs_writing_table {
    static const encoding_desc *desc() { return &big5hkscs_desc; }
    static const uint16_t *index() { return hkscs_index.data(); }
    static constexpr bool step_owns(uint32_t cp) { return hkscs_step_owns(cp); }
};

// The applies() of the kernels that write Big5-HKSCS: they take a state
// whose composition table is HKSCS's own (or none), whose letters they leave
// to the step.
inline int takes_hkscs_composition(const conv_state *st)
{
    return st->comp_table == nullptr || st->comp_table == hkscs_composition ? 1 : 0;
}

// Whether cp, which Table's index has no entry for, is the step's: never
// for a table without step_owns.
template <class Table> constexpr bool step_owns(uint32_t cp)
{
    if constexpr (requires { Table::step_owns(cp); }) {
        return Table::step_owns(cp);
    } else {
        return false;
    }
}

// The Big5 character (one byte below 0x80, two bytes) of cp in Table, 0 when
// there is none or cp is NUL.
template <class Table> inline uint16_t char_lookup(uint32_t cp)
{
    return cp < BIG5_INDEX_CODE_POINTS ? big5_char_of_entry(Table::index()[cp]) : 0;
}

// The two-byte code of cp in Table, 0 where it has none.
template <class Table> inline uint16_t code_lookup(uint32_t cp) { return cp >= 0x80 ? char_lookup<Table>(cp) : 0; }

} // namespace accel

#endif
