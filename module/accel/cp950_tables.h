// The CP950 table as the kernels' parameter (module/accel/big5_tables.h
// describes the shape): the same kernels as BIG5's, with CP950's indexes.
#ifndef MODULE_ACCEL_CP950_TABLES_H
#define MODULE_ACCEL_CP950_TABLES_H

#include <cstdint>

#include "encodings/CP950.h"
#include "encodings/big5/cp950_table.h"

namespace accel {

// Writing: CP950's descriptor and its entries.
struct cp950_writing_table {
    static const encoding_desc *desc() { return &cp950_desc; }
    static const uint16_t *index() { return cp950_index.data(); }
};

// Reading: the lead bytes 81-FE, the code point of each slot (the
// encoding's own index, whose slots are the kernels').
struct cp950_reading_table {
    static constexpr uint32_t first_lead = 0x81;
    static constexpr uint32_t leads = 126;
    static const uint16_t *codes() { return cp950_ucs_index.data(); }
};

static_assert(CP950_UCS_INDEX_SLOTS == cp950_ucs_slot(0x81 + cp950_reading_table::leads - 1, 0xFF) + 1 + 2,
              "the index has every slot of the lead bytes, and two more");

} // namespace accel

#endif
