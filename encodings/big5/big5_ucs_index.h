// The reading direction of a Big5 table: a direct index from each two-byte
// code to its code point, built from the table's rows at compile time (one
// load a code, no search). A Big5 variant is another table of the same
// shape: big5_ucs_table names its lead bytes and its index, and
// big5_ucs_index_of builds an index from any variant's rows.
#ifndef ENCODINGS_BIG5_BIG5_UCS_INDEX_H
#define ENCODINGS_BIG5_BIG5_UCS_INDEX_H

#include <array>
#include <cstddef>
#include <cstdint>

// The slot of a two-byte code: (lead byte - 0xA1) * 256 + trail byte, for
// every lead byte A1-FE and every byte after it, so that a byte that is no
// trail byte has a slot too (holding 0). Two slots more, 0, so that a
// 32-bit load at any slot stays inside the index.
inline constexpr uint32_t BIG5_UCS_INDEX_SLOTS = 94 * 256 + 2;

constexpr uint32_t big5_ucs_slot(uint32_t lead, uint32_t trail) { return (lead - 0xA1) * 256 + trail; }

// The code point of each code of our table (every one is below 0x10000), 0
// where the table has none: unicode_big5_tab's rows turned around.
extern const std::array<uint16_t, BIG5_UCS_INDEX_SLOTS> big5_ucs_index;

// What a Big5 variant's codes read as: for the lead bytes first_lead to
// first_lead + leads - 1, the code point of the code lead, byte at
// codes[(lead - first_lead) * 256 + byte], 0 for none. With no leads,
// no two-byte code reads as anything.
struct big5_ucs_table {
    uint32_t first_lead;
    uint32_t leads;
    const uint16_t *codes;
};

// The code point of the code lead, second (any two bytes) in t, 0 when it has
// none.
inline uint32_t big5_code_point(const big5_ucs_table &t, uint32_t lead, uint32_t second)
{
    const uint32_t row = lead - t.first_lead;
    return row < t.leads ? t.codes[row * 256 + second] : 0;
}

// What Big5 reads two-byte codes as in this link: big5_ucs_index where
// the encoding big5_reading is linked (big5_ucs_index.cpp), no code at all
// where only big5_writing is (big5_no_ucs_tab.cpp).
extern const big5_ucs_table big5_read_table;

// A row of a table in the writing direction: a code point and the code it
// is written as (lead byte * 256 + trail byte), as the generated rows are.
struct big5_row {
    uint32_t code_point;
    uint32_t code;
};

// The index of lead bytes first_lead .. first_lead + Leads - 1 (and two
// slots of 0 more) from rows, turned around; ok false where a row is no
// two-byte code of those lead bytes, a code point is 0 or above 0xFFFF, or
// two rows have one code.
template <uint32_t Leads> struct big5_built_index {
    std::array<uint16_t, Leads * 256 + 2> codes{};
    bool ok = true;
};

template <uint32_t Leads, size_t Rows>
constexpr big5_built_index<Leads> big5_ucs_index_of(const big5_row (&rows)[Rows], uint32_t first_lead)
{
    big5_built_index<Leads> b;
    for (const big5_row &r : rows) {
        const uint32_t lead = r.code >> 8, trail = r.code & 0xFF;
        const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        if (r.code > 0xFFFF || lead - first_lead >= Leads || !trail_ok || r.code_point == 0 ||
            r.code_point > 0xFFFF) {
            b.ok = false;
            continue;
        }
        uint16_t &slot = b.codes[(lead - first_lead) * 256 + trail];
        if (slot != 0) b.ok = false;
        slot = static_cast<uint16_t>(r.code_point);
    }
    return b;
}

#endif
