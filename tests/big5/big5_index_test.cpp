// The direct index of the UCS-to-Big5 table answers exactly as the table's
// binary search, for every code point and beyond.

#include <gtest/gtest.h>

#include "encodings/big5/big5_index.h"
#include "encodings/big5/big5_table.h"

namespace {

void expect_same_answer(uint32_t cp)
{
    uint32_t code = 0;
    const bool found = big5_table_lookup(unicode_big5_tab, UNICODE_BIG5_TAB_ROWS, cp, &code);
    const uint16_t indexed = big5_index_lookup(cp);
    ASSERT_EQ(indexed != 0, found) << std::hex << cp;
    if (found) {
        ASSERT_EQ(indexed, code) << std::hex << cp;
    }
}

TEST(Big5Index, AnswersAsTheBinarySearchForEveryCodePoint)
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) expect_same_answer(cp);
}

TEST(Big5Index, AnswersAsTheBinarySearchAboveUnicode)
{
    for (uint32_t cp : {0x110000u, 0x1000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFF0000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
        expect_same_answer(cp);
    for (uint32_t high = 1; high < 0x10000; ++high) expect_same_answer(high << 16 | 0x4E00);
}

} // namespace

// Every variant's writing index is built by big5_built_entries: it keeps
// ASCII as itself and refuses what would make an entry wrong or unreadable.
TEST(Big5BuiltEntries, RefusesRowsOfNoWritingIndex)
{
    struct put_case {
        const char *what;
        uint32_t code_point, code;
        bool ok;
    };
    constexpr put_case cases[] = {
        {"a two-byte code", 0x4E01, 0xA441, true},
        {"an ASCII code point", 0x41, 0xA441, false},
        {"U+FFFE, loaded beside U+FFFF", 0xFFFE, 0xA441, false},
        {"beyond the BMP", 0x20000, 0xA441, false},
        {"a one-byte code", 0x4E01, 0x41, false},
        {"no 16-bit code", 0x4E01, 0x1A441, false},
        {"a code point put twice", 0x4E00, 0xA441, false},
    };
    for (const put_case &c : cases) {
        big5_built_entries b;
        b.put(0x4E00, 0xA440);
        b.put(c.code_point, c.code);
        EXPECT_EQ(b.ok, c.ok) << c.what;
        EXPECT_EQ(b.entries[0x41], big5_entry_of(0x41)) << c.what;
        EXPECT_EQ(big5_char_of_entry(b.entries[0x4E00]), 0xA440) << c.what;
        if (c.ok) {
            EXPECT_EQ(big5_char_of_entry(b.entries[c.code_point]), c.code) << c.what;
        }
    }
}
