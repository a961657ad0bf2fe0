// The tables the kernels read, as the parameter (Table) of their
// algorithms: a Big5 variant runs the same kernels with its own index and
// descriptor by a record of the same shape.
//
// Writing Big5 (UCS-4LE or UTF-8 to Big5): Table::desc, the target's
// descriptor (for the substitutes of a character it lacks); Table::index,
// the entry (big5_entry_of) of each code point below
// BIG5_INDEX_CODE_POINTS, 0 for none.
// Reading Big5 (Big5 to UCS-4LE or UTF-8): Table::first_lead and
// Table::leads, the lead bytes of two-byte codes; Table::codes, the code
// point (below 0x10000) of each slot (lead - first_lead) * 256 + trail, 0
// for none, with two slots of 0 past the last.
#ifndef MODULE_ACCEL_BIG5_TABLES_H
#define MODULE_ACCEL_BIG5_TABLES_H

#include <cstdint>

#include "encodings/BIG5.h"
#include "encodings/big5/big5_index.h"
#include "encodings/big5/big5_ucs_index.h"
#include "encodings/big5/hkscs_index.h"
#include "encodings/big5/hkscs_table.h"
#include "encodings/big5/hkscs_ucs_index.h"
#include "encodings/BIG5-HKSCS.h"

namespace accel {

struct big5_writing_table {
    static const encoding_desc *desc() { return &big5_desc; }
    static const uint16_t *index() { return big5_index.data(); }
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

struct big5_reading_table {
    static constexpr uint32_t first_lead = 0xA1;
    static constexpr uint32_t leads = 94;
    static const uint16_t *codes() { return big5_ucs_index.data(); }
};

// Big5-HKSCS: lead bytes 87-FE; codes beyond the BMP and those of a letter
// and a mark have no entry.
struct hkscs_reading_table {
    static constexpr uint32_t first_lead = HKSCS_FIRST_LEAD;
    static constexpr uint32_t leads = HKSCS_LEADS;
    static const uint16_t *codes() { return hkscs_ucs_index.data(); }
};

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
