// The UCS-to-Big5 table as compiled: its size, order, codes, areas and fixed
// rows; and the binary search over it, over the Big5-to-UCS table and over
// the exported one-row one.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "encodings/big5/big5_table.h"
#include "encodings/big5/big5_ucs_index.h"
#include "encodings/big5/zh_TW.BIG5.h"

namespace {

// Counted from the array itself, so the searches below get the table's real length. The number of
// rows is pinned once, in the first test.
constexpr size_t ROWS = std::size(unicode_big5_tab);

// A lead byte A1-FE and a trail byte 40-7E or A1-FE.
bool is_valid_code(uint32_t code)
{
    // The lead is not masked, so a value above FFFF fails too: 1A440 gives lead 1A4, which is
    // above FE.
    const uint32_t lead = code >> 8, trail = code & 0xFF;
    return lead >= 0xA1 && lead <= 0xFE && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

// Valid two-byte codes from first to last, in code order.
std::vector<uint32_t> valid_codes(uint32_t first, uint32_t last)
{
    // Both ends are included, and a run may cross lead bytes because codes with no valid trail are
    // skipped. C6F8 to C7B0 gives 7 codes up to C6FE, 63 from C740 to C77E and 16 from C7A1, 86 in
    // all. A full lead byte has 63 + 94 = 157 codes.
    std::vector<uint32_t> codes;
    for (uint32_t c = first; c <= last; ++c)
        if (is_valid_code(c)) codes.push_back(c);
    return codes;
}

// Big5 code -> code point, as the table holds it.
std::map<uint32_t, uint32_t> ucs_by_code()
{
    // If two rows shared a Big5 code, the later one would silently win here.
    // HoldsExactlyTheCodesOfItsRunsEachOnce is what rules that out, so the tests that use this map
    // rely on it.
    std::map<uint32_t, uint32_t> m;
    for (const big5_map_entry &row : unicode_big5_tab) m[row.to_code] = row.from_code;
    return m;
}

TEST(UnicodeBig5Tab, HasItsRowsSortedStrictlyByCodePointFromA2ToFF64)
{
    ASSERT_EQ(ROWS, 13710u);
    EXPECT_EQ(unicode_big5_tab[0].from_code, 0x00A2u);
    EXPECT_EQ(unicode_big5_tab[0].to_code, 0xA246u);
    EXPECT_EQ(unicode_big5_tab[ROWS - 1].from_code, 0xFF64u);
    EXPECT_EQ(unicode_big5_tab[ROWS - 1].to_code, 0xA14Eu);
    // The binary search depends on this order. The comparison is strict, so a code point that
    // appears twice fails as well as one out of place. Row 0 has no predecessor, and i - 1 would
    // wrap there.
    for (size_t i = 0; i < ROWS; ++i) {
        EXPECT_GE(unicode_big5_tab[i].from_code, 0x80u) << "row " << i << " is ASCII";
        if (i > 0) {
            EXPECT_LT(unicode_big5_tab[i - 1].from_code, unicode_big5_tab[i].from_code) << "row " << i;
        }
    }
}

TEST(UnicodeBig5Tab, HoldsExactlyTheCodesOfItsRunsEachOnce)
{
    struct run {
        uint32_t first, last;
    };
    // The breaks between runs are the codes without a row. From A140 to A3BF there are 157 + 157 +
    // 94 = 408 valid codes; leaving out A15A, A1C3, A1C5, A1FE, A240, A2CC and A2CE gives the 401
    // rows that HasTheRowCountOfEachArea expects.
    const run present[] = {{0xA140, 0xA159}, {0xA15B, 0xA1C2}, {0xA1C4, 0xA1C4}, {0xA1C6, 0xA1FD}, {0xA241, 0xA2CB},
                           {0xA2CD, 0xA2CD}, {0xA2CF, 0xA3BF}, {0xA440, 0xC7FC}, {0xC940, 0xF9DC}};
    std::set<uint32_t> expected;
    for (const run &r : present)
        for (uint32_t c : valid_codes(r.first, r.last)) expected.insert(c);

    // A multiset keeps repeats, so the count below can see a code that two rows share. The
    // comparison as plain sets would hide it, which is why both checks are needed.
    std::multiset<uint32_t> codes;
    for (const big5_map_entry &row : unicode_big5_tab) {
        EXPECT_TRUE(is_valid_code(row.to_code)) << std::hex << row.to_code;
        codes.insert(row.to_code);
    }
    for (uint32_t c : codes) EXPECT_EQ(codes.count(c), 1u) << "Big5 code " << std::hex << c << " twice";
    EXPECT_EQ(std::set<uint32_t>(codes.begin(), codes.end()), expected);

    // The gaps inside A140-F9DC, named: a run boundary off by one shows here.
    for (uint32_t absent : {0xA15Au, 0xA1C3u, 0xA1C5u, 0xA1FEu, 0xA240u, 0xA2CCu, 0xA2CEu, 0xA3C0u, 0xA3FEu,
                            0xC7FDu, 0xC8FEu, 0xF9DDu, 0xFEFEu})
        EXPECT_EQ(codes.count(absent), 0u) << std::hex << absent;
}

TEST(UnicodeBig5Tab, HasTheRowCountOfEachArea)
{
    struct area {
        uint32_t first, last;
        size_t rows;
    };
    // The counts add up to 13710, the size of the whole table, so no row can lie outside these
    // areas. The second one is 34 full lead bytes, A4 to C5, of 157 codes each, plus the 63 codes
    // C640 to C67E: 5338 + 63 = 5401.
    const area areas[] = {{0xA140, 0xA3BF, 401},
                          {0xA440, 0xC67E, 5401},
                          {0xC6A1, 0xC7FC, 249},
                          {0xC940, 0xF9D5, 7652},
                          {0xF9D6, 0xF9DC, 7}};
    for (const area &a : areas) {
        size_t n = 0;
        // The comparison yields a bool, which adds 1 for a row inside the area and 0 for any
        // other.
        for (const big5_map_entry &row : unicode_big5_tab) n += row.to_code >= a.first && row.to_code <= a.last;
        EXPECT_EQ(n, a.rows) << std::hex << a.first << "-" << a.last;
    }
}

TEST(UnicodeBig5Tab, MapsTheTellingRows)
{
    struct row {
        uint32_t big5, ucs;
    };
    // These include rows where mappings of Big5 differ, such as A145, which is 2022 here and 2027
    // in CP950. 5341 and 5345 belong to A451 and A4CA, while A2CC and A2CE have no row.
    const row telling[] = {{0xA140, 0x3000}, {0xA145, 0x2022}, {0xA14E, 0xFF64}, {0xA1C2, 0x203E}, {0xA1C4, 0xFF3F},
                           {0xA1E3, 0x223C}, {0xA1F2, 0x2641}, {0xA1F3, 0x2609}, {0xA241, 0xFF0F}, {0xA3BF, 0x02CB},
                           {0xA242, 0xFF3C}, {0xA244, 0x00A5}, {0xA246, 0x00A2}, {0xA247, 0x00A3}, {0xA451, 0x5341},
                           {0xA4CA, 0x5345}, {0xA461, 0x5140}, {0xC94A, 0xFA0C}, {0xDCD1, 0x55C0}, {0xDDFC, 0xFA0D}};
    const auto table = ucs_by_code();
    for (const row &r : telling) {
        // The lookup must succeed before the iterator is read, so a missing code ends the test
        // instead of dereferencing the end of the map.
        auto it = table.find(r.big5);
        ASSERT_NE(it, table.end()) << std::hex << r.big5;
        EXPECT_EQ(it->second, r.ucs) << std::hex << r.big5;
    }
}

TEST(UnicodeBig5Tab, MapsTheAreasGivenInFull)
{
    // Consecutive valid codes from first to last map to consecutive code
    // points from ucs; C6FE is followed by C740.
    struct run {
        uint32_t first, last, ucs;
    };
    // The Cyrillic runs are split because the code points are not continuous: C7B4 to C7BA ends at
    // 041C and C7BB goes on at 0423, and 0451 stands between 0435 and 0436. The skipped 0410 to
    // 0413 and 041D to 0422 are checked to have no row in
    // HasNoRowForTheCodePointsOtherVariantsMap.
    const run full[] = {{0xC6A1, 0xC6A1, 0x30FE}, {0xC6A2, 0xC6A3, 0x309D}, {0xC6A4, 0xC6A4, 0x3005},
                        {0xC6A5, 0xC6F7, 0x3041}, {0xC6F8, 0xC7B0, 0x30A1}, {0xC7B1, 0xC7B2, 0x0414},
                        {0xC7B3, 0xC7B3, 0x0401}, {0xC7B4, 0xC7BA, 0x0416}, {0xC7BB, 0xC7CD, 0x0423},
                        {0xC7CE, 0xC7CE, 0x0451}, {0xC7CF, 0xC7E8, 0x0436}, {0xC7E9, 0xC7F2, 0x2460},
                        {0xC7F3, 0xC7FC, 0x2474}, {0xF9D6, 0xF9D6, 0x7881}, {0xF9D7, 0xF9D7, 0x92B9},
                        {0xF9D8, 0xF9D8, 0x88CF}, {0xF9D9, 0xF9D9, 0x58BB}, {0xF9DA, 0xF9DA, 0x6052},
                        {0xF9DB, 0xF9DB, 0x7CA7}, {0xF9DC, 0xF9DC, 0x5AFA}};
    const auto table = ucs_by_code();
    size_t checked = 0;
    for (const run &r : full) {
        // Advances once for each valid code, not for each integer, so the jump from C6FE to C740
        // moves the code point by one: 30A7 is followed by 30A8.
        uint32_t ucs = r.ucs;
        for (uint32_t code : valid_codes(r.first, r.last)) {
            auto it = table.find(code);
            ASSERT_NE(it, table.end()) << std::hex << code;
            EXPECT_EQ(it->second, ucs++) << std::hex << code;
            ++checked;
        }
    }
    // Guards the list of runs itself: a run left out or cut short would otherwise pass unnoticed.
    // 249 and 7 are the sizes of the areas C6A1-C7FC and F9D6-F9DC.
    EXPECT_EQ(checked, 249u + 7u);
}

TEST(UnicodeBig5Tab, MapsEveryHanziToAUnifiedIdeographButTheTwoDuplicates)
{
    for (const big5_map_entry &row : unicode_big5_tab) {
        const uint32_t code = row.to_code;
        // The two ranges leave out the symbols below A440 and the kana, Cyrillic and numbers of
        // C6A1-C7FC. The exceptions C94A and DDFC map to FA0C and FA0D, which lie outside
        // 4E00-9FFF.
        const bool hanzi = (code >= 0xA440 && code <= 0xC67E) || (code >= 0xC940 && code <= 0xF9DC);
        if (!hanzi || code == 0xC94A || code == 0xDDFC) continue;
        EXPECT_TRUE(row.from_code >= 0x4E00 && row.from_code <= 0x9FFF)
            << std::hex << code << " -> U+" << row.from_code;
    }
}

TEST(UnicodeBig5Tab, HasNoRowForTheCodePointsOtherVariantsMap)
{
    std::set<uint32_t> from;
    for (const big5_map_entry &row : unicode_big5_tab) from.insert(row.from_code);
    // Each of these must stay unwritable through this table. Adding a row for one would either
    // give a Big5 code a second code point or bring in a code outside the runs, and both break the
    // tests above.
    std::vector<uint32_t> forbidden = {0x20AC, 0x00AF, 0x02CD, 0x2027, 0x2215, 0x2295, 0x2299, 0x2574,
                                       0xFE51, 0xFE68, 0xFF5E, 0xFFE0, 0xFFE1, 0xFFE3, 0xFFE5};
    for (uint32_t cyrillic = 0x0410; cyrillic <= 0x0413; ++cyrillic) forbidden.push_back(cyrillic);
    for (uint32_t cyrillic = 0x041D; cyrillic <= 0x0422; ++cyrillic) forbidden.push_back(cyrillic);
    for (uint32_t ucs : forbidden) EXPECT_EQ(from.count(ucs), 0u) << "U+" << std::hex << ucs;
}

// The lookup.

struct lookup_case {
    uint32_t code;
    bool found;
    // The expected result of the search, whichever way it goes; it is ignored when found is false.
    uint32_t big5;
};

void PrintTo(const lookup_case &c, std::ostream *os)
{
    *os << "U+" << std::hex << c.code;
}

void expect_lookup(const big5_map_entry *tab, size_t rows, const lookup_case &c)
{
    // A value no row can hold, since the codes have 16 bits. It shows that a failed search leaves
    // the caller's variable untouched, where a start value of 0 could not be told from a stored 0.
    uint32_t to = 0xDEADBEEF;
    EXPECT_EQ(big5_table_lookup(tab, rows, c.code, &to), c.found) << std::hex << c.code;
    EXPECT_EQ(to, c.found ? c.big5 : 0xDEADBEEF) << "nothing is stored when not found";
}

class UnicodeBig5Lookup : public ::testing::TestWithParam<lookup_case> {};

TEST_P(UnicodeBig5Lookup, FindsExactlyTheRowsOfTheTable)
{
    expect_lookup(unicode_big5_tab, ROWS, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UnicodeBig5Lookup,
    ::testing::Values(lookup_case{0x4E00, true, 0xA440}, lookup_case{0x00A2, true, 0xA246}, // first row
                      lookup_case{0xFF64, true, 0xA14E},                                   // last row
                      lookup_case{0xFA0C, true, 0xC94A}, lookup_case{0x5140, true, 0xA461},
                      lookup_case{0x3000, true, 0xA140}, lookup_case{0x00A1, false, 0}, // below the first row
                      lookup_case{0xFF65, false, 0},                                    // above the last row
                      lookup_case{0x20AC, false, 0}, lookup_case{0x10000, false, 0},
                      lookup_case{0x0041, false, 0}, lookup_case{0, false, 0}, lookup_case{0xFFFFFFFF, false, 0}));

TEST(UnicodeBig5Lookup, FindsEveryRowOfTheTable)
{
    // Searching for each row in turn makes the binary search end at every position, including both
    // edges, which the chosen cases above can't do.
    for (const big5_map_entry &row : unicode_big5_tab) {
        uint32_t to = 0;
        ASSERT_TRUE(big5_table_lookup(unicode_big5_tab, ROWS, row.from_code, &to)) << std::hex << row.from_code;
        EXPECT_EQ(to, row.to_code);
    }
}

class Big5ReadingIndex : public ::testing::TestWithParam<lookup_case> {};

TEST_P(Big5ReadingIndex, FindsTheCodePointOfEveryCodeOfTheTableAndNothingElse)
{
    const lookup_case &c = GetParam();
    // This search reports a miss by returning 0 and has no separate flag, so a real row may never
    // hold code point 0. A one-byte value such as 41 is passed as lead 0 and second byte 41.
    EXPECT_EQ(big5_code_point(big5_read_table, c.code >> 8, c.code & 0xFF), c.found ? c.big5 : 0u) << std::hex << c.code;
}

// Here the code is a Big5 code and the expected value a code point.
INSTANTIATE_TEST_SUITE_P(
    Codes, Big5ReadingIndex,
    ::testing::Values(lookup_case{0xA140, true, 0x3000}, // first row
                      lookup_case{0xF9DC, true, 0x5AFA}, // last row
                      lookup_case{0xA440, true, 0x4E00}, lookup_case{0xA461, true, 0x5140},
                      lookup_case{0xC94A, true, 0xFA0C}, lookup_case{0xDCD1, true, 0x55C0},
                      lookup_case{0xDDFC, true, 0xFA0D}, lookup_case{0xC6A1, true, 0x30FE},
                      lookup_case{0xA15A, false, 0}, lookup_case{0xA3C0, false, 0}, lookup_case{0xC7FD, false, 0},
                      lookup_case{0xF9DD, false, 0}, lookup_case{0xFEFE, false, 0},
                      lookup_case{0xA13F, false, 0}, // below the first row
                      lookup_case{0xA0FE, false, 0}, lookup_case{0xFF40, false, 0}, // no lead byte
                      lookup_case{0x41, false, 0}, lookup_case{0, false, 0}));

// The reading index is the table turned around: every lead byte before
// every byte finds the code point of the table's row for that code, or none.
TEST(Big5ReadingIndex, IsTheTableTurnedAround)
{
    // Indexed directly by the two-byte code, with 0 for a code that has no row, the same value
    // big5_code_point returns for a miss. All 65536 pairs can therefore be compared without a
    // special case.
    std::vector<uint32_t> ucs_of(0x10000, 0);
    for (const big5_map_entry &row : unicode_big5_tab) ucs_of[row.to_code] = row.from_code;
    for (uint32_t lead = 0; lead <= 0xFF; ++lead)
        for (uint32_t second = 0; second <= 0xFF; ++second)
            ASSERT_EQ(big5_code_point(big5_read_table, lead, second), ucs_of[lead << 8 | second])
                << std::hex << lead << " " << second;
}

// The builder refuses rows that are no table of the variant's lead bytes.
TEST(Big5ReadingIndex, BuilderRefusesRowsOfNoTable)
{
    struct rows_case {
        const char *what;
        big5_row rows[2];
        bool ok;
    };
    // The first row is good in every case and the second alone decides, so a refusal has one
    // cause. A040 lies just below the first lead byte A1, and A480 has its trail in the gap
    // between 7E and A1. Code point 0 would look like a miss to big5_code_point.
    constexpr rows_case cases[] = {
        {"two rows", {{0x4E00, 0xA440}, {0x4E01, 0xA441}}, true},
        {"one code twice", {{0x4E00, 0xA440}, {0x4E01, 0xA440}}, false},
        {"a lead byte outside", {{0x4E00, 0xA440}, {0x4E01, 0xA040}}, false},
        {"no trail byte", {{0x4E00, 0xA440}, {0x4E01, 0xA480}}, false},
        {"code point 0", {{0x4E00, 0xA440}, {0, 0xA441}}, false},
        {"code point above FFFF", {{0x4E00, 0xA440}, {0x20000, 0xA441}}, false},
    };
    for (const rows_case &c : cases) {
        // 94 is the number of lead bytes from A1 to FE, and A1 is the first of them.
        const auto built = big5_ucs_index_of<94>(c.rows, 0xA1);
        EXPECT_EQ(built.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(built.codes[big5_ucs_slot(0xA4, 0x41)], 0x4E01) << c.what;
        }
    }
}

TEST(Big5UnicodeTab, IsOneZeroRowThatNoTwoByteCodeIsFoundIn)
{
    ASSERT_EQ(std::size(big5_unicode_tab), 1u);
    EXPECT_EQ(big5_unicode_tab[0].from_code, 0u);
    EXPECT_EQ(big5_unicode_tab[0].to_code, 0u);
    // Zero is not among the searched codes, because it equals the from_code of the only row.
    for (uint32_t code : {0xA440u, 0xA140u, 0xFEFEu, 1u}) {
        uint32_t to = 0xDEADBEEF;
        EXPECT_FALSE(big5_table_lookup(big5_unicode_tab, 1, code, &to)) << std::hex << code;
        EXPECT_EQ(to, 0xDEADBEEFu);
    }
}

// The rows handed to the search lie between two guard rows that hold every
// searched code; finding a guard means the search read outside its rows.
TEST(Big5TableLookup, NeverReadsOutsideTheRowsItIsGiven)
{
    constexpr uint32_t GUARD = 0xBAD;
    for (size_t rows = 1; rows <= 4; ++rows) {
        // The rows are 20, 30, 40 and 50, as many as the loop asks for. 10 lies below them, 90
        // above, 25 and 45 fall between or past them, and 30 is present from two rows on.
        for (uint32_t code : {0x10u, 0x25u, 0x30u, 0x45u, 0x90u}) {
            std::vector<big5_map_entry> buf;
            buf.push_back({code, GUARD});
            for (size_t i = 0; i < rows; ++i) buf.push_back({static_cast<uint32_t>(0x20 + 0x10 * i), 0x100u + static_cast<uint32_t>(i)});
            buf.push_back({code, GUARD});
            uint32_t to = 0;
            const bool found = big5_table_lookup(buf.data() + 1, rows, code, &to);
            // With one row the limit is 30, so code 30 is absent. With two it is 40, so 30 is
            // found in the second row and must give 100 + 1 = 101.
            const bool in_rows = code % 0x10 == 0 && code >= 0x20 && code < 0x20 + 0x10 * rows;
            EXPECT_EQ(found, in_rows) << rows << " rows, code " << std::hex << code;
            EXPECT_NE(to, GUARD) << rows << " rows, code " << std::hex << code;
            if (in_rows) {
                EXPECT_EQ(to, 0x100u + (code - 0x20) / 0x10);
            }
        }
    }
}

TEST(Big5TableLookup, FindsNothingInAnEmptyTable)
{
    // The pointer leads to a row that does hold the searched code, so a search that looked at even
    // one row would report it. With zero rows, an upper bound computed as rows - 1 would wrap to a
    // huge index.
    const big5_map_entry guard{0x41, 0xBAD};
    uint32_t to = 0;
    EXPECT_FALSE(big5_table_lookup(&guard, 0, 0x41, &to));
    EXPECT_EQ(to, 0u);
}

} // namespace
