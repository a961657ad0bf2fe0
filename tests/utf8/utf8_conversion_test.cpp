// UTF-8 through the engine: read into UCS-4LE, each class of ill-formed
// input under each handling of illegal input (one illegal character per
// maximal subpart), sequences cut by the end of a call, byte-order marks;
// UCS-4LE written as UTF-8, with the values UTF-8 cannot hold; and UTF-8
// read into Big5.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "encodings/UTF-8.h"
#include "tests/support/conv_support.h"
#include "tests/support/illegal_input.h"

namespace {

using test::bytes;
using test::illegal_case;
using test::text;
using test::operator+;
using cps = test::code_points;

constexpr size_t FAIL = static_cast<size_t>(-1);

// "?" and "IL--" escapes, one per maximal subpart, as many as a decoder that
// substitutes U+FFFD for maximal subparts writes.
std::string qs(size_t n)
{
    return std::string(n, '?');
}

class Utf8IllegalInput : public ::testing::TestWithParam<illegal_case> {};

TEST_P(Utf8IllegalInput, IsOneIllegalCharacterPerMaximalSubpart)
{
    test::expect_illegal_handling(&utf8_desc, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    ByteClasses, Utf8IllegalInput,
    ::testing::Values(
        illegal_case{"overlong_two_bytes", {0xC0, 0xAF}, {}, text(qs(2)), text("IL--C0IL--AF")},
        illegal_case{"overlong_nul", {0xC0, 0x80}, {}, text(qs(2)), text("IL--C0IL--80")},
        illegal_case{"overlong_three_bytes", {0xE0, 0x80, 0xAF}, {}, text(qs(3)), text("IL--E0IL--80IL--AF")},
        illegal_case{"overlong_four_bytes", {0xF0, 0x80, 0x80, 0xAF}, {}, text(qs(4)),
                     text("IL--F0IL--80IL--80IL--AF")},
        illegal_case{"surrogate", {0xED, 0xA0, 0x80}, {}, text(qs(3)), text("IL--EDIL--A0IL--80")},
        illegal_case{"surrogate_pair", {0xED, 0xA0, 0xBD, 0xED, 0xB2, 0xA9}, {}, text(qs(6)),
                     text("IL--EDIL--A0IL--BDIL--EDIL--B2IL--A9")},
        illegal_case{"above_10FFFF", {0xF4, 0x90, 0x80, 0x80}, {}, text(qs(4)), text("IL--F4IL--90IL--80IL--80")},
        illegal_case{"lead_F5", {0xF5, 0x80, 0x80, 0x80}, {}, text(qs(4)), text("IL--F5IL--80IL--80IL--80")},
        illegal_case{"five_byte_form", {0xF8, 0x88, 0x80, 0x80, 0x80}, {}, text(qs(5)),
                     text("IL--F8IL--88IL--80IL--80IL--80")},
        illegal_case{"bytes_FE_FF", {0xFE, 0xFF}, {}, text(qs(2)), text("IL--FEIL--FF")},
        illegal_case{"lone_continuation", {0x80}, {}, text(qs(1)), text("IL--80")},
        illegal_case{"continuations", {0x80, 0xBF, 0x80}, {}, text(qs(3)), text("IL--80IL--BFIL--80")},
        illegal_case{"two_bytes_cut_by_ascii", {0xC3, 0x28}, text("("), text("?("), text("IL--C3(")},
        illegal_case{"three_bytes_cut_by_ascii", {0xE1, 0x80, 0x41}, text("A"), text("?A"), text("IL--E1IL--80A")},
        illegal_case{"four_bytes_cut_by_a_character", {0xF1, 0x80, 0x80, 0xE4, 0xB8, 0x80}, cps{0x4E00},
                     cps{'?', 0x4E00}, text("IL--F1IL--80IL--80") + cps{0x4E00}},
        // The example of the Unicode standard's U+FFFD substitution of
        // maximal subparts: F1 80 80 | E1 80 | C2 | b | 80 | c | 80 | BF | d.
        illegal_case{"unicode_example",
                     {0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
                     text("bcd"),
                     text("???b?c??d"),
                     text("IL--F1IL--80IL--80IL--E1IL--80IL--C2bIL--80cIL--80IL--BFd")}),
    test::illegal_case_name);

// Text with characters of every length, cut into two calls at every byte:
// a cut inside a character leaves its start for the next call (EINVAL,
// nothing of it consumed), and the two calls write what one call writes.
TEST(Utf8IncompleteInput, ACharacterCutByTheEndOfACallIsCompletedByTheNext)
{
    const bytes in = {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0x80, 0xF0, 0x9F, 0x98, 0x80, 'b'};
    const cps expected = {'a', 0xE9, 0x4E00, 0x1F600, 'b'};
    const size_t starts[] = {0, 1, 3, 6, 10, 11}; // where a character begins
    for (uint32_t flags : {0u, ILSEQ_DROP, STR_REPLACE_BAD, ILSEQ_TO_HEX}) {
        for (size_t cut = 1; cut < in.size(); ++cut) {
            test::state st(&utf8_desc, &ucs4le_desc, flags);
            const test::outcome first = test::convert(st.get(), bytes(in.begin(), in.begin() + static_cast<long>(cut)), 64);
            size_t taken = 0;
            for (size_t s : starts)
                if (s <= cut) taken = s;
            const bool inside = taken != cut;
            EXPECT_EQ(first.result, inside ? FAIL : 0u) << "cut " << cut << ", flags " << std::hex << flags;
            EXPECT_EQ(first.error, inside ? EINVAL : 0) << "cut " << cut << ", flags " << std::hex << flags;
            EXPECT_EQ(first.consumed, taken) << "cut " << cut << ", flags " << std::hex << flags;
            const test::outcome second = test::convert(st.get(), bytes(in.begin() + static_cast<long>(taken), in.end()), 64);
            EXPECT_EQ(second.result, 0u) << "cut " << cut << ", flags " << std::hex << flags;
            EXPECT_EQ(test::code_points_of(first.out + second.out), expected)
                << "cut " << cut << ", flags " << std::hex << flags;
        }
    }
}

TEST(Utf8IncompleteInput, ACutSequenceEndingAStringIsOneIllegalCharacter)
{
    struct string_case {
        uint32_t flags;
        size_t result;
        int error;
        cps out;
    };
    for (const bytes &tail : {bytes{0xC3}, bytes{0xE4, 0xB8}, bytes{0xF0, 0x9F, 0x98}}) {
        for (const string_case &c : {string_case{STR_REPLACE_BAD, 0, 0, text("a?")},
                                     string_case{ILSEQ_DROP, 0, 0, text("a")},
                                     string_case{0, FAIL, EINVAL, text("a")}}) {
            test::state st(&utf8_desc, &ucs4le_desc, c.flags);
            st->via_iconvstr = 1;
            const test::outcome o = test::convert(st.get(), test::ascii("a") + tail, 64);
            EXPECT_EQ(o.result, c.result) << tail.size() << " bytes, flags " << std::hex << c.flags;
            EXPECT_EQ(o.error, c.error) << tail.size() << " bytes, flags " << std::hex << c.flags;
            EXPECT_EQ(test::code_points_of(o.out), c.out) << tail.size() << " bytes, flags " << std::hex << c.flags;
        }
    }
}

TEST(Utf8ByteOrderMark, IsSkippedWhereverItStands)
{
    const bytes bom = {0xEF, 0xBB, 0xBF};
    test::state st(&utf8_desc, &ucs4le_desc);
    const test::outcome o = test::convert(st.get(), bom + test::ascii("a") + bom + test::ascii("b") + bom, 64);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.in_left, 0u);
    EXPECT_EQ(test::code_points_of(o.out), text("ab"));
}

// UCS-4LE text may hold values that UTF-8 cannot: they are characters the
// target lacks, replaced (or dropped, or escaped) and counted.
struct write_case {
    const char *name;
    cps in;
    uint32_t flags;
    bytes out;
    size_t result;
};

void PrintTo(const write_case &c, std::ostream *os)
{
    *os << c.name;
}

class Utf8Output : public ::testing::TestWithParam<write_case> {};

TEST_P(Utf8Output, WritesEveryScalarValueAndReplacesTheRest)
{
    const write_case &c = GetParam();
    test::state st(&ucs4le_desc, &utf8_desc, c.flags);
    const test::outcome o = test::convert(st.get(), test::ucs4le_of(c.in), 256);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.in_left, 0u);
    EXPECT_EQ(o.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Output,
    ::testing::Values(
        write_case{"every_length", {'a', 0xE9, 0x4E00, 0x1F600, 0}, 0,
                   {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0x80, 0xF0, 0x9F, 0x98, 0x80, 0}, 0},
        write_case{"byte_order_mark_not_written", {0xFEFF, 'a'}, 0, {'a'}, 0},
        write_case{"beyond_unicode_replaced", {'a', 0x110000, 0x7FFFFFFF, 'b'}, 0, {'a', '?', '?', 'b'}, 8},
        write_case{"beyond_unicode_dropped", {0x110000}, NONID_DROP, {}, 4},
        write_case{"beyond_unicode_escaped", {0x110000}, NONID_TO_HEX, test::ascii("NI--00NI--00NI--11NI--00"), 4}),
    [](const ::testing::TestParamInfo<write_case> &p) { return std::string(p.param.name); });

// UTF-8 straight to Big5: a character Big5 lacks counts its UTF-8 bytes and
// is escaped with them.
TEST(Utf8ToBig5, ReplacesWhatBig5LacksAndCountsItsBytes)
{
    const bytes in = {'a', 0xE4, 0xB8, 0x80, 0xE2, 0x82, 0xAC, 'b'}; // a, U+4E00, U+20AC, b
    struct flag_case {
        uint32_t flags;
        bytes out;
    };
    for (const flag_case &c : {flag_case{0, {'a', 0xA4, 0x40, '?', 'b'}},
                               flag_case{NONID_TO_HEX, test::ascii("a") + bytes{0xA4, 0x40} +
                                                           test::ascii("NI--E2NI--82NI--ACb")}}) {
        test::state st(&utf8_desc, &big5_desc, c.flags);
        const test::outcome o = test::convert(st.get(), in, 64);
        EXPECT_EQ(o.result, 3u) << std::hex << c.flags;
        EXPECT_EQ(o.out, c.out) << std::hex << c.flags;
    }
}

TEST(Utf8Output, LeavesACharacterThatDoesNotFitUnconsumed)
{
    for (size_t room = 0; room < 4; ++room) {
        test::state st(&ucs4le_desc, &utf8_desc);
        const test::outcome o = test::convert(st.get(), test::ucs4le_of({0x1F600}), room);
        EXPECT_EQ(o.result, FAIL) << room;
        EXPECT_EQ(o.error, E2BIG) << room;
        EXPECT_EQ(o.consumed, 0u) << room;
        EXPECT_TRUE(o.out.empty()) << room;
    }
}

} // namespace
