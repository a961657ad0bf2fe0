// Big5 read through the engine into UCS-4LE: every class of bytes that are
// not Big5 under each handling of illegal input, a lead byte at the end of a
// call's input, and every lead byte before every byte.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "tests/support/big5_pairs.h"
#include "tests/support/conv_support.h"
#include "tests/support/illegal_input.h"

namespace {

using test::bytes;
using test::illegal_case;
using test::text;
using test::operator+;
using cps = test::code_points;

constexpr size_t FAIL = static_cast<size_t>(-1);

class Big5IllegalInput : public ::testing::TestWithParam<illegal_case> {};

TEST_P(Big5IllegalInput, FollowsTheFlagsForIllegalInput)
{
    test::expect_illegal_handling(&big5_desc, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    ByteClasses, Big5IllegalInput,
    ::testing::Values(
        // A lead byte whose next byte is no trail byte: an ASCII byte stays a
        // character of its own, any other goes with the lead byte.
        illegal_case{"lead_before_line_feed", {0xA4, 0x0A}, text("\n"), text("?\n"), text("IL--A4\n")},
        illegal_case{"lead_before_delete", {0xA4, 0x7F}, cps{0x7F}, text("?") + cps{0x7F}, text("IL--A4") + cps{0x7F}},
        illegal_case{"lead_before_80", {0xA4, 0x80}, {}, text("?"), text("IL--A4IL--80")},
        illegal_case{"lead_before_A0", {0xFE, 0xA0}, {}, text("?"), text("IL--FEIL--A0")},
        illegal_case{"lead_before_FF", {0xA4, 0xFF}, {}, text("?"), text("IL--A4IL--FF")},
        // Bytes that begin no character, each one illegal character.
        illegal_case{"byte_80", {0x80}, {}, text("?"), text("IL--80")},
        illegal_case{"byte_A0", {0xA0}, {}, text("?"), text("IL--A0")},
        illegal_case{"byte_FF", {0xFF}, {}, text("?"), text("IL--FF")},
        illegal_case{"bytes_80_FF", {0x80, 0xFF}, {}, text("??"), text("IL--80IL--FF")},
        // Codes of the right shape without a row: one illegal character of
        // two bytes when the second is A1-FE; with an ASCII second byte the
        // lead byte alone, and the ASCII byte is read again.
        illegal_case{"code_in_a_gap", {0xA3, 0xC0}, {}, text("?"), text("IL--A3IL--C0")},
        illegal_case{"code_A1FE", {0xA1, 0xFE}, {}, text("?"), text("IL--A1IL--FE")},
        illegal_case{"code_with_ascii_trail", {0xC8, 0x7E}, text("~"), text("?~"), text("IL--C8~")},
        illegal_case{"code_with_backslash", {0xC8, 0x5C}, text("\\"), text("?\\"), text("IL--C8\\")},
        illegal_case{"gap_code_A15A_then_a_quote", {0xA1, 0x5A, '"'}, text("Z\""), text("?Z\""),
                     text("IL--A1Z\"")},
        illegal_case{"code_after_the_table", {0xF9, 0xDD}, {}, text("?"), text("IL--F9IL--DD")},
        illegal_case{"code_FEFE_then_a_character", {0xFE, 0xFE, 0xA4, 0x40}, cps{0x4E00}, cps{'?', 0x4E00},
                     text("IL--FEIL--FE") + cps{0x4E00}}),
    test::illegal_case_name);

TEST(Big5IncompleteInput, LeadByteAtTheEndIsLeftForTheNextCallWhateverTheFlags)
{
    for (uint32_t flags : {0u, ILSEQ_DROP, STR_REPLACE_BAD, ILSEQ_TO_HEX}) {
        test::state st(&big5_desc, &ucs4le_desc, flags);
        const test::outcome first = test::convert(st.get(), bytes{'a', 0xA4}, 64);
        EXPECT_EQ(first.result, FAIL) << std::hex << flags;
        EXPECT_EQ(first.error, EINVAL) << std::hex << flags;
        EXPECT_EQ(first.consumed, 1u) << std::hex << flags;
        EXPECT_EQ(test::code_points_of(first.out), text("a")) << std::hex << flags;

        const test::outcome second = test::convert(st.get(), bytes{0xA4, 0x40, 'b'}, 64);
        EXPECT_EQ(second.result, 0u) << std::hex << flags;
        EXPECT_EQ(test::code_points_of(second.out), (cps{0x4E00, 'b'})) << std::hex << flags;
    }
}

TEST(Big5IncompleteInput, LeadByteEndingAStringIsIllegal)
{
    struct string_case {
        uint32_t flags;
        size_t result;
        int error;
        cps out;
    };
    for (const string_case &c : {string_case{STR_REPLACE_BAD, 0, 0, text("a?")}, string_case{ILSEQ_DROP, 0, 0, text("a")},
                                 string_case{0, FAIL, EINVAL, text("a")}}) {
        test::state st(&big5_desc, &ucs4le_desc, c.flags);
        st->via_iconvstr = 1;
        const test::outcome o = test::convert(st.get(), bytes{'a', 0xA4}, 64);
        EXPECT_EQ(o.result, c.result) << std::hex << c.flags;
        EXPECT_EQ(o.error, c.error) << std::hex << c.flags;
        EXPECT_EQ(test::code_points_of(o.out), c.out) << std::hex << c.flags;
    }
}

// Every lead byte before every byte: the codes of the table convert to the
// code points they come from, an illegal lead byte before an ASCII byte is
// one byte and the ASCII byte is read, any other illegal pair is one
// sequence of both bytes; illegal input is never counted as irreversible.
TEST(Big5IllegalInput, EveryLeadByteBeforeEveryByteReadsByTheRule)
{
    namespace pairs = test::big5_pairs;
    const auto in = pairs::text();
    const pairs::counts n = pairs::illegal_counts();
    ASSERT_EQ(n.illegal, 94u * 256u - 13710u);
    for (const pairs::flagged_handling &c : pairs::engine_handlings) {
        const cps expected = pairs::read_as(c.h);
        test::state st(&big5_desc, &ucs4le_desc, c.flags);
        // Room for one character more: once the room is used up, the call
        // starts no character, not even dropped pairs at the end.
        const test::outcome o = test::convert(st.get(), bytes(in.begin(), in.end()), 4 * expected.size() + 4);
        EXPECT_EQ(o.result, 0u) << std::hex << c.flags;
        EXPECT_EQ(o.in_left, 0u) << std::hex << c.flags;
        EXPECT_EQ(pairs::difference(test::code_points_of(o.out), expected), "") << std::hex << c.flags;
    }
}

} // namespace
