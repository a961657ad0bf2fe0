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
