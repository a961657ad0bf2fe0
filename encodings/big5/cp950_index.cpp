// The two indexes of the CP950 table, computed by the compiler from the
// generated rows, with the proofs that they are what the rows say.

#include <cstddef>
#include <iterator>

#include "encodings/big5/cp950_table.h"

namespace {

struct two_way_row {
    uint32_t code_point, code;
};
struct one_way_row {
    uint32_t code, code_point;
};
struct user_defined_area {
    uint32_t first_code, last_code, first_code_point;
};

constexpr two_way_row two_way[] = {
#include "encodings/big5/cp950_two_way.inc"
};
constexpr one_way_row one_way[] = {
#include "encodings/big5/cp950_one_way.inc"
};
constexpr user_defined_area user_defined[] = {
#include "encodings/big5/cp950_user_defined.inc"
};

constexpr bool is_code(uint32_t code)
{
    return code <= 0xFFFF && cp950_is_lead(code >> 8) && big5_is_trail(code & 0xFF);
}

constexpr bool is_character(uint32_t cp)
{
    return cp >= 0x80 && cp < CP950_INDEX_CODE_POINTS && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Calls f(code, code point) for every code of the user-defined areas.
template <typename F>
constexpr void for_each_user_defined(F f)
{
    for (const user_defined_area &area : user_defined) {
        uint32_t cp = area.first_code_point;
        for (uint32_t code = area.first_code; code <= area.last_code; ++code)
            if (is_code(code)) f(code, cp++);
    }
}

// Every row a code and a code point, each code of one row only, each code
// point written as one code only.
constexpr bool rows_are_sound()
{
    std::array<bool, CP950_UCS_INDEX_SLOTS> code_seen{};
    std::array<bool, CP950_INDEX_CODE_POINTS> written{};
    bool sound = true;
    auto take = [&](uint32_t code, uint32_t cp, bool writes) {
        if (!is_code(code) || !is_character(cp)) {
            sound = false;
            return;
        }
        bool &seen = code_seen[cp950_ucs_slot(code >> 8, code & 0xFF)];
        if (seen || (writes && written[cp])) sound = false;
        seen = true;
        if (writes) written[cp] = true;
    };
    for (const two_way_row &r : two_way) take(r.code, r.code_point, true);
    for_each_user_defined([&](uint32_t code, uint32_t cp) { take(code, cp, true); });
    for (const one_way_row &r : one_way) take(r.code, r.code_point, false);
    // A one-way row's code point is written, as another code.
    for (const one_way_row &r : one_way)
        if (r.code_point < CP950_INDEX_CODE_POINTS && !written[r.code_point]) sound = false;
    return sound;
}
static_assert(rows_are_sound(), "the CP950 rows are not one code and one code point each, written once");

// Windows' layout: the four areas hold 6,217 codes, U+E000 to U+F848.
constexpr bool layout_is_windows()
{
    uint32_t count = 0, last = 0;
    for_each_user_defined([&](uint32_t, uint32_t cp) {
        ++count;
        last = cp > last ? cp : last;
    });
    return count == 6217 && last == 0xF848;
}
static_assert(layout_is_windows(), "the user-defined areas are not Windows' layout");

constexpr big5_built_index<126> build_reading()
{
    big5_built_index<126> b{cp950_ucs.first_lead};
    auto put = [&](uint32_t code, uint32_t cp) { b.put(code, cp); };
    for (const two_way_row &r : two_way) put(r.code, r.code_point);
    for (const one_way_row &r : one_way) put(r.code, r.code_point);
    for_each_user_defined(put);
    return b;
}
constexpr big5_built_index<126> reading = build_reading();
static_assert(reading.ok && reading.codes.size() == CP950_UCS_INDEX_SLOTS, "every code of the lead bytes 81-FE");

constexpr big5_built_entries build_writing()
{
    big5_built_entries b;
    for (const two_way_row &r : two_way) b.put(r.code_point, r.code);
    for_each_user_defined([&](uint32_t code, uint32_t cp) { b.put(cp, code); });
    return b;
}
constexpr big5_built_entries writing = build_writing();
static_assert(writing.ok, "every code point 80-FFFD written once, as a two-byte code");

} // namespace

alignas(64) constexpr std::array<uint16_t, CP950_UCS_INDEX_SLOTS> cp950_ucs_index = reading.codes;
alignas(64) constexpr std::array<uint16_t, CP950_INDEX_CODE_POINTS> cp950_index = writing.entries;
