// Illegal input and characters that Big5 lacks, under every flag and
// combination whose order decides: what is written, what is consumed, the
// count the call returns and errno.

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/module/module_fixture.h"

namespace {

using test::bytes;
using test::operator+;
using test::ucs4le;

// Converts UCS-4LE to Big5 with input that has no plain Big5 result and compares the return value,
// errno, bytes consumed and bytes written with fixed expectations. Table rows each open a new
// handle with their own flags, so nothing carries over between them. An unmappable character adds
// 4 to the result however it is handled, while an illegal one either fails the call or, when a
// flag deals with it, adds nothing. The tests after the table cover output that runs out and input
// that ends inside a character.
constexpr size_t FAIL = static_cast<size_t>(-1);
constexpr uint32_t E_ACUTE = 0xE9;     // legal, not in Big5
constexpr uint32_t SURROGATE = 0xD800; // illegal in UCS-4

// One conversion and all it must report. The result is FAIL exactly in the rows whose error is
// nonzero.
struct flag_case {
    const char *name;
    uint32_t flags;
    bytes in;
    size_t result;
    int error;
    // Input bytes taken. On failure this stops before the offending character: 'A' and a surrogate
    // are 8 bytes, of which 4 are consumed.
    size_t consumed;
    std::string out;
};

void PrintTo(const flag_case &c, std::ostream *os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<flag_case> {};

// The room of 256 exceeds the longest expected output, 52 bytes in the mixed text, so E2BIG cannot
// hide what the flags do.
TEST_P(BadInput, IsHandledByTheFirstFlagInOrder)
{
    const flag_case &c = GetParam();
    test::handle h(c.flags);
    test::call_result r = h.convert(c.in, 256);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.out, c.out);
}

// An escape spells all four input bytes in their little-endian order, six characters for each, so
// one character takes 24 bytes of output.
const std::string NI_E9 = "NI--E9NI--00NI--00NI--00";
const std::string IL_D800 = "IL--00IL--D8IL--00IL--00";
// One byte short of a whole UCS-4 character.
const bytes THREE_STRAY = {0x41, 0x00, 0x00};

// The paired flags fix the precedence: drop beats hex for unmappable characters; for illegal ones
// drop beats replace, which beats hex. Flags of one kind do nothing for the other. In the mixed
// text five characters consume 20 bytes, yet the result is 4, because only U+00E9 counts. The row
// with a NUL gives its length, since a plain literal would end at the NUL. Row names become test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, BadInput,
    ::testing::Values(
        // Characters without a Big5 counterpart: counted whatever happens.
        flag_case{"unmappable_default_question_mark", 0, ucs4le({E_ACUTE}), 4, 0, 4, "?"},
        flag_case{"unmappable_to_hex", NONID_TO_HEX, ucs4le({E_ACUTE}), 4, 0, 4, NI_E9},
        flag_case{"unmappable_dropped_still_counted", NONID_DROP, ucs4le({E_ACUTE}), 4, 0, 4, ""},
        flag_case{"unmappable_drop_wins_over_hex", NONID_DROP | NONID_TO_HEX, ucs4le({E_ACUTE}), 4, 0, 4, ""},
        flag_case{"unmappable_two_count_eight", 0, ucs4le({E_ACUTE, 'x', 0x20AC}), 8, 0, 12, "?x?"},
        flag_case{"unmappable_ignores_illegal_flags", ILSEQ_DROP | STR_REPLACE_BAD | ILSEQ_TO_HEX,
                  ucs4le({E_ACUTE}), 4, 0, 4, "?"},
        flag_case{"unmappable_beyond_unicode", NONID_TO_HEX, ucs4le({0x7FFFFFFF}), 4, 0, 4,
                  "NI--FFNI--FFNI--FFNI--7F"},
        // Illegal characters: never counted.
        flag_case{"illegal_fails", 0, ucs4le({'A', SURROGATE}), FAIL, EILSEQ, 4, "A"},
        flag_case{"illegal_dropped", ILSEQ_DROP, ucs4le({SURROGATE}), 0, 0, 4, ""},
        flag_case{"illegal_replaced", STR_REPLACE_BAD, ucs4le({SURROGATE}), 0, 0, 4, "?"},
        flag_case{"illegal_to_hex", ILSEQ_TO_HEX, ucs4le({SURROGATE}), 0, 0, 4, IL_D800},
        flag_case{"illegal_drop_wins_over_replace", ILSEQ_DROP | STR_REPLACE_BAD, ucs4le({SURROGATE}), 0, 0, 4,
                  ""},
        flag_case{"illegal_replace_wins_over_hex", STR_REPLACE_BAD | ILSEQ_TO_HEX, ucs4le({SURROGATE}), 0, 0, 4,
                  "?"},
        flag_case{"illegal_ignores_unmappable_flags", NONID_DROP | NONID_TO_HEX | NONID_TRANSLIT,
                  ucs4le({SURROGATE}), FAIL, EILSEQ, 0, ""},
        flag_case{"illegal_noncharacter_to_hex", ILSEQ_TO_HEX, ucs4le({0xFFFE}), 0, 0, 4,
                  "IL--FEIL--FFIL--00IL--00"},
        flag_case{"illegal_above_31_bits_to_hex", ILSEQ_TO_HEX, bytes{0, 0, 0, 0x80}, 0, 0, 4,
                  "IL--00IL--00IL--00IL--80"},
        // An incomplete character outside string mode waits for more input.
        flag_case{"incomplete_whatever_the_flags", 0x7F03, ucs4le({'A'}) + THREE_STRAY, FAIL, EINVAL, 4, "A"},
        // Both kinds in one text.
        flag_case{"mixed_text_escaped", NONID_TO_HEX | ILSEQ_TO_HEX,
                  ucs4le({'A', E_ACUTE, 'B', SURROGATE, 0x4E00}), 4, 0, 20,
                  "A" + NI_E9 + "B" + IL_D800 + "\xA4\x40"},
        flag_case{"nul_written_as_a_byte", 0, ucs4le({'A', 0, 'B'}), 0, 0, 12, std::string("A\0B", 3)}),
    [](const ::testing::TestParamInfo<flag_case> &p) { return std::string(p.param.name); });

TEST(BadInput, AnEscapeThatDoesNotFitIsWrittenWholeOnRetry)
{
    test::handle h(NONID_TO_HEX);
    const bytes in = ucs4le({'A', E_ACUTE});
    // 'A' takes one of the 24 bytes and leaves 23 for an escape of 24, so the escape is held back
    // whole.
    test::call_result r = h.convert(in, 24);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.error, E2BIG);
    EXPECT_EQ(r.out, "A") << "nothing of the escape counts as written";
    EXPECT_EQ(r.consumed, 4u);
    // The retry starts at the unconsumed character. A room of 23 is still one byte short and
    // changes nothing; the exact 24 below succeeds, and only that call counts the character.
    r = h.convert(bytes(in.begin() + 4, in.end()), 23);
    EXPECT_EQ(r.error, E2BIG);
    EXPECT_EQ(r.consumed, 0u);
    EXPECT_EQ(r.out, "");
    r = h.convert(bytes(in.begin() + 4, in.end()), 24);
    EXPECT_EQ(r.result, 4u);
    EXPECT_EQ(r.out, NI_E9);
}

TEST(BadInput, AReplacementThatDoesNotFitLeavesTheCharacter)
{
    test::handle h(STR_REPLACE_BAD);
    // 'A' fills the only byte, so the question mark has no room. The call reports E2BIG, not
    // EILSEQ, and leaves the surrogate to be converted again.
    test::call_result r = h.convert(ucs4le({'A', SURROGATE}), 1);
    EXPECT_EQ(r.error, E2BIG);
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_EQ(r.out, "A");
}

TEST(BadInput, IncompleteTailInStringModeIsIllegalInput)
{
    // With no flag the three stray bytes stay unread, as outside string mode. With a flag they are
    // consumed too, giving 4 + 3 = 7, and the result stays 0 because illegal input is not counted.
    struct {
        uint32_t flags;
        size_t result;
        int error;
        size_t consumed;
        std::string out;
    } cases[] = {
        {0, FAIL, EINVAL, 4, "A"},
        {STR_REPLACE_BAD, 0, 0, 7, "A?"},
        {ILSEQ_DROP, 0, 0, 7, "A"},
        {ILSEQ_TO_HEX, 0, 0, 7, "A"}, // an incomplete character has no bytes to render
    };
    for (const auto &c : cases) {
        test::handle h(c.flags);
        // String mode is switched on directly in the state, and must be set before the call that
        // meets the incomplete tail.
        h.state()->via_iconvstr = 1;
        test::call_result r = h.convert(ucs4le({'A'}) + THREE_STRAY, 16);
        EXPECT_EQ(r.result, c.result) << c.flags;
        EXPECT_EQ(r.error, c.error) << c.flags;
        EXPECT_EQ(r.consumed, c.consumed) << c.flags;
        EXPECT_EQ(r.out, c.out) << c.flags;
    }
}

} // namespace
