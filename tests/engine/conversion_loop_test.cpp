// The conversion call with UCS-4LE on both sides: what it writes, where it
// leaves the input and output pointers, its result and errno, for ordinary
// text and for every way a call ends.

#include <gtest/gtest.h>

#include <cerrno>

#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::operator+;
using test::ucs4le;

// Runs conversions with the same encoding on both sides and compares everything a call reports. A
// table of calls drives one parameterised test: test::convert gets a fresh state, the input and
// the room, and its outcome is checked field by field against the row. The separate tests below
// cover what a row cannot express: two calls in a row on one state, a null state passed straight
// to _generic_iconv, and a count preset in the state.
constexpr uint32_t BOM = 0xFEFF;
constexpr size_t FAIL = static_cast<size_t>(-1);

// All sizes are in bytes. After a failure consumed stops at the start of the character that ended
// the call, so it tells a caller where to resume.
struct call_case {
    const char *name;
    bytes in;
    size_t room;
    size_t result;
    int error;
    size_t consumed;
    bytes out;
};

void PrintTo(const call_case &c, std::ostream *os) { *os << c.name; }

class ConversionCall : public ::testing::TestWithParam<call_case> {};

TEST_P(ConversionCall, EndsWithTheStatedResultAndPositions)
{
    const call_case &c = GetParam();
    test::state st(&ucs4le_desc, &ucs4le_desc);
    test::outcome o = test::convert(st.get(), c.in, c.room);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.consumed, c.consumed);
    // Ties the remaining count to the consumed one: the surrogate row has 12 bytes of input and 4
    // consumed, so 8 must be left.
    EXPECT_EQ(o.in_left, c.in.size() - c.consumed);
    EXPECT_EQ(o.out, c.out);
    // With room for 7 bytes and one character written, 3 must be left; a character is not written
    // in part.
    EXPECT_EQ(o.out_left, c.room - c.out.size());
}

// As bytes these are 41 00 00 00 and 00 4E 00 00.
const bytes A = ucs4le({'A'});
const bytes HAN = ucs4le({0x4E00});

// The rows with a mark show that two different checks are at work. A lone mark succeeds with room
// for 1 byte because it writes nothing, but input that remains when the room is used up ends the
// call with E2BIG, even if only a mark is left. Empty input succeeds without any room. Each row's
// name becomes part of a test name, so it has to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ucs4ToUcs4, ConversionCall,
    ::testing::Values(
        call_case{"text_fits", A + HAN, 8, 0, 0, 8, A + HAN},
        call_case{"room_for_one_character", A + HAN, 4, FAIL, E2BIG, 4, A},
        call_case{"room_short_of_the_second", A + HAN, 7, FAIL, E2BIG, 4, A},
        call_case{"no_input_no_room", {}, 0, 0, 0, 0, {}},
        call_case{"no_input", {}, 8, 0, 0, 0, {}},
        call_case{"no_room", A, 0, FAIL, E2BIG, 0, {}},
        call_case{"stray_bytes_after_a_character", A + bytes{0x41, 0}, 8, FAIL, EINVAL, 4, A},
        call_case{"one_byte_after_a_character", A + bytes{0x41}, 8, FAIL, EINVAL, 4, A},
        call_case{"nul_is_written", ucs4le({0}), 4, 0, 0, 4, ucs4le({0})},
        call_case{"byte_order_mark_alone_needs_no_room", ucs4le({BOM}), 1, 0, 0, 4, {}},
        call_case{"byte_order_mark_anywhere_is_skipped", ucs4le({'A', BOM, 'B', BOM}), 16, 0, 0, 16,
                  ucs4le({'A', 'B'})},
        call_case{"full_room_with_a_mark_left", ucs4le({'A', BOM}), 4, FAIL, E2BIG, 4, A},
        call_case{"surrogate_stops_the_call", ucs4le({'A', 0xD800, 'B'}), 12, FAIL, EILSEQ, 4, A},
        call_case{"noncharacter_stops_the_call", ucs4le({0xFFFF}), 4, FAIL, EILSEQ, 0, {}},
        call_case{"values_beyond_unicode_pass", ucs4le({0x110000, 0x7FFFFFFF}), 8, 0, 0, 8,
                  ucs4le({0x110000, 0x7FFFFFFF})}),
    [](const ::testing::TestParamInfo<call_case> &p) { return std::string(p.param.name); });

TEST(ConversionCall, ContinuesWhereARoomlessCallStopped)
{
    test::state st(&ucs4le_desc, &ucs4le_desc);
    const bytes in = A + HAN;
    test::outcome first = test::convert(st.get(), in, 4);
    ASSERT_EQ(first.error, E2BIG);
    // The first call consumed 4 bytes, so this one gets the 4 bytes of HAN and must not write A
    // again.
    test::outcome second = test::convert(st.get(), bytes(in.begin() + first.consumed, in.end()), 8);
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(second.out, HAN);
}

TEST(ConversionCall, StartsCleanAfterAFailedCall)
{
    test::state st(&ucs4le_desc, &ucs4le_desc);
    ASSERT_EQ(test::convert(st.get(), ucs4le({0xD800}), 4).error, EILSEQ);
    EXPECT_EQ(st->err, EILSEQ) << "the error stays in the state after the call";
    test::outcome o = test::convert(st.get(), A, 4);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.error, 0) << "errno is cleared by every call with input";
    EXPECT_EQ(st->err, 0);
}

TEST(ConversionCall, NullStateIsBadHandle)
{
    // Three written NULs complete the four bytes of one character; the literal's own terminator is
    // a fifth byte that il leaves out.
    const char *in = "A\0\0\0";
    size_t il = 4;
    char buf[4];
    char *out = buf;
    size_t ol = sizeof buf;
    errno = 0;
    EXPECT_EQ(_generic_iconv(nullptr, &in, &il, &out, &ol), FAIL);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(il, 4u);
    EXPECT_EQ(ol, 4u);
}

TEST(ConversionCall, NonIdenticalCountIsZeroForIdenticalText)
{
    test::state st(&ucs4le_desc, &ucs4le_desc);
    // A leftover count shows that the call starts from zero instead of adding to the old value.
    st->irrev_count = 99;
    EXPECT_EQ(test::convert(st.get(), A, 4).result, 0u);
    EXPECT_EQ(st->irrev_count, 0u);
}

} // namespace
