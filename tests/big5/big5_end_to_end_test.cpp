// UCS-4LE text converted to Big5 through the engine with ucs4le_desc and
// big5_desc: every row of the table, ASCII, characters Big5 lacks, and a
// two-byte character that does not fit.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "encodings/big5/zh_TW.BIG5.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::ucs4le_of;

// Input and expected output are both built from the table itself, so this checks the path through
// the engine and the lookup, not whether the rows are right.
TEST(Big5EndToEnd, ConvertsEveryRowOfTheTableToItsTwoBytes)
{
    std::vector<uint32_t> cps;
    bytes expected;
    for (const big5_map_entry &row : unicode_big5_tab) {
        cps.push_back(row.from_code);
        expected.push_back(static_cast<unsigned char>(row.to_code >> 8));
        expected.push_back(static_cast<unsigned char>(row.to_code & 0xFF));
    }
    test::state st(&ucs4le_desc, &big5_desc);
    ASSERT_TRUE(st.opened());
    // The room is exactly the expected size, so a conversion that needs even one spare byte fails
    // with output left over or input unread.
    const test::outcome o = test::convert(st.get(), ucs4le_of(cps), expected.size());
    EXPECT_EQ(o.result, 0u) << "every row converts identically";
    EXPECT_EQ(o.in_left, 0u);
    EXPECT_EQ(o.out_left, 0u);
    // This must stop the test on a mismatch, because the loop below slices the output at fixed
    // offsets: row i is at bytes 2i and 2i + 1.
    ASSERT_EQ(o.out.size(), expected.size());
    int mismatches = 0;
    // Stops after ten mismatches, so that one systematic error doesn't report every row.
    for (size_t i = 0; i < cps.size() && mismatches < 10; ++i) {
        const bytes got(o.out.begin() + static_cast<long>(2 * i), o.out.begin() + static_cast<long>(2 * i + 2));
        const bytes want(expected.begin() + static_cast<long>(2 * i), expected.begin() + static_cast<long>(2 * i + 2));
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << cps[i] << " gave " << int{got[0]} << " " << int{got[1]};
        }
    }
}

TEST(Big5EndToEnd, ConvertsAsciiToItself)
{
    std::vector<uint32_t> cps;
    bytes expected;
    for (uint32_t c = 1; c < 0x80; ++c) {
        cps.push_back(c);
        expected.push_back(static_cast<unsigned char>(c));
    }
    test::state st(&ucs4le_desc, &big5_desc);
    const test::outcome o = test::convert(st.get(), ucs4le_of(cps), expected.size());
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, expected);
}

struct text_case {
    const char *name;
    std::vector<uint32_t> in;
    bytes out;
    size_t result; // 4 input bytes for every character Big5 lacks
};

// GoogleTest finds this overload by the argument's type and shows the case's name in place of its
// raw contents.
void PrintTo(const text_case &c, std::ostream *os)
{
    *os << c.name;
}

class Big5EndToEndText : public ::testing::TestWithParam<text_case> {};

TEST_P(Big5EndToEndText, ReplacesWhatBig5LacksWithAQuestionMarkAndCountsIt)
{
    const text_case &c = GetParam();
    test::state st(&ucs4le_desc, &big5_desc);
    const test::outcome o = test::convert(st.get(), ucs4le_of(c.in), 64);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.in_left, 0u) << c.name;
    EXPECT_EQ(o.out, c.out) << c.name;
}

// The state is opened without flags, and each character that Big5 lacks becomes one '?'. In
// "several missing" only 4E00 of the seven characters maps, so the result is 6 * 4 = 24 and the
// output has 6 + 2 = 8 bytes, well inside the room of 64.
INSTANTIATE_TEST_SUITE_P(
    Texts, Big5EndToEndText,
    ::testing::Values(
        text_case{"mapped", {0x41, 0x4E00, 0x3000, 0xFA0C}, {0x41, 0xA4, 0x40, 0xA1, 0x40, 0xC9, 0x4A}, 0},
        text_case{"one missing", {0x41, 0x20AC, 0x42}, {0x41, '?', 0x42}, 4},
        text_case{"several missing",
                  {0x0080, 0x4E00, 0x10000, 0x00A1, 0xFF65, 0x2574, 0x0410},
                  {'?', 0xA4, 0x40, '?', '?', '?', '?', '?'},
                  24},
        text_case{"only missing", {0xFFE3, 0x2027}, {'?', '?'}, 8}));

TEST(Big5EndToEnd, LeavesATwoByteCharacterThatDoesNotFitUnconsumed)
{
    struct room_case {
        std::vector<uint32_t> in;
        size_t room;
        size_t consumed;
        bytes out;
    };
    // The character is written whole or not at all. With room for 3 bytes the first 4E00 takes
    // two, and the second is left unread although one byte is free: 4 bytes are consumed, and a
    // caller can go on from there with more room.
    const room_case cases[] = {{{0x4E00}, 1, 0, {}}, {{0x41, 0x4E00}, 2, 4, {0x41}}, {{0x4E00, 0x4E00}, 3, 4, {0xA4, 0x40}}};
    for (const room_case &c : cases) {
        test::state st(&ucs4le_desc, &big5_desc);
        const test::outcome o = test::convert(st.get(), ucs4le_of(c.in), c.room);
        EXPECT_TRUE(o.failed());
        EXPECT_EQ(o.error, E2BIG);
        EXPECT_EQ(o.consumed, c.consumed);
        EXPECT_EQ(o.out, c.out);
    }
}

} // namespace
