// The reading direction of every Big5 variant: a direct index from each
// two-byte code to its code point, built from the variant's rows at compile
// time (one load a code, no search). big5_ucs_table names a variant's lead
// bytes and its index (BIG5's here, CP950's in cp950_table.h, Big5-HKSCS's
// in hkscs_ucs_index.h), and big5_built_index builds each of them.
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

// What a Big5 variant's two-byte codes read as, the one record of it that
// the encodings and every reading kernel take (a kernel as its template
// argument, whose fields are then constants): for the lead bytes
// first_lead to first_lead + leads - 1, the entry of the code lead, byte at
// codes[(lead - first_lead) * 256 + byte], 0 for none, with two slots of 0
// past the last so that a 32-bit load at any slot stays inside. An entry is
// the code point, or, in a variant with code points beyond the BMP
// (beyond not null), an entry BIG5_BEYOND_FIRST_ENTRY + k of the surrogate
// range, which no character takes, stands for beyond[k]. With no leads, no
// two-byte code reads as anything.
struct big5_ucs_table {
    uint32_t first_lead; // the first byte that begins a two-byte code
    uint32_t leads;      // how many bytes from first_lead on begin one
    const uint16_t *codes;
    const uint32_t *beyond = nullptr; // the code points beyond the BMP, or none
};

inline constexpr uint32_t BIG5_BEYOND_FIRST_ENTRY = 0xD800;
inline constexpr uint32_t BIG5_BEYOND_MOST = 0x800; // entries D800-DFFF

// Whether entry (of t.codes) stands for a code point beyond the BMP.
constexpr bool big5_beyond_entry(const big5_ucs_table &t, uint32_t entry)
{
    return t.beyond != nullptr && (entry & 0xF800) == BIG5_BEYOND_FIRST_ENTRY;
}

// The code point that entry (of t.codes, not 0) stands for.
inline uint32_t big5_entry_code_point(const big5_ucs_table &t, uint32_t entry)
{
    return big5_beyond_entry(t, entry) ? t.beyond[entry - BIG5_BEYOND_FIRST_ENTRY] : entry;
}

// Our BIG5's codes: big5_ucs_index.
inline constexpr big5_ucs_table big5_ucs = {0xA1, 94, big5_ucs_index.data()};

// The entry of the code lead, second (any two bytes) in t, 0 when it has
// none: its code point in a variant without code points beyond the BMP.
inline uint32_t big5_code_point(const big5_ucs_table &t, uint32_t lead, uint32_t second)
{
    const uint32_t row = lead - t.first_lead;
    return row < t.leads ? t.codes[row * 256 + second] : 0;
}

// What Big5 reads two-byte codes as in this link: big5_ucs where the
// encoding big5_reading is linked (big5_ucs_index.cpp), no code at all
// where only big5_writing is (big5_no_ucs_tab.cpp).
extern const big5_ucs_table big5_read_table;

// A row of a table in the writing direction: a code point and the code it
// is written as (lead byte * 256 + trail byte), as the generated rows are.
struct big5_row {
    uint32_t code_point;
    uint32_t code;
};

// The reading index of lead bytes first_lead .. first_lead + Leads - 1 (and
// two slots of 0 more), built at compile time by put() for every code of a
// variant; ok false where a code is no two-byte code of those lead bytes, a
// code point is 0 or above 0xFFFF, or a code is put twice. Every variant's
// index is built by this one.
template <uint32_t Leads> struct big5_built_index {
    uint32_t first_lead;
    std::array<uint16_t, Leads * 256 + 2> codes{};
    bool ok = true;

    constexpr void put(uint32_t code, uint32_t code_point)
    {
        const uint32_t lead = code >> 8, trail = code & 0xFF;
        const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        if (code > 0xFFFF || lead - first_lead >= Leads || !trail_ok || code_point == 0 || code_point > 0xFFFF) {
            ok = false;
            return;
        }
        uint16_t &slot = codes[(lead - first_lead) * 256 + trail];
        if (slot != 0) ok = false;
        slot = static_cast<uint16_t>(code_point);
    }
};

// The index of rows (code point, code) turned around.
template <uint32_t Leads, size_t Rows>
constexpr big5_built_index<Leads> big5_ucs_index_of(const big5_row (&rows)[Rows], uint32_t first_lead)
{
    big5_built_index<Leads> b{first_lead};
    for (const big5_row &r : rows) b.put(r.code, r.code_point);
    return b;
}

#endif
