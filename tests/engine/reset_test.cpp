// The call without input that ends a text: what it writes (held escape
// characters, held composition incs, the target's closing bytes), its E2BIG
// cases, and the re-initialisation of both encodings.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "encodings/UCS-4.h"
#include "encodings/ucs_common.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::ucs4le;

// Writes "." (four bytes of UCS-4LE) to close the output.
int close_with_dot(conv_state *st, unsigned char *out, size_t left)
{
    if (left < 4) {
        // The caller learns of the failure from err; the 0 only says that nothing was written.
        st->err = E2BIG;
        return 0;
    }
    const unsigned char dot[4] = {'.', 0, 0, 0};
    std::memcpy(out, dot, 4);
    return 4;
}

// Equal in content to ucs4le_desc but at another address, so the two sides of a state have
// different descriptors.
const encoding_desc ucs4_target = ucs4le_desc;
const encoding_desc closing_target = [] {
    encoding_desc d = ucs4le_desc;
    d.output_reset = close_with_dot;
    return d;
}();

TEST(Reset, OfAFreshStateWritesNothing)
{
    for (bool with_output : {true, false}) {
        test::state st(&ucs4le_desc, &ucs4_target);
        test::outcome o = test::reset(st.get(), 16, with_output);
        EXPECT_EQ(o.result, 0u);
        EXPECT_EQ(o.error, 12345) << "errno untouched on success";
        EXPECT_EQ(o.out, bytes{});
        EXPECT_EQ(o.out_left, 16u);
    }
}

TEST(Reset, WithoutOutputKeepsHeldCharactersForALaterReset)
{
    test::state st(&ucs4le_desc, &ucs4_target, ILSEQ_FROM_HEX);
    // These three characters could begin an escape, so all 12 bytes are consumed while the
    // characters wait in hex_buf instead of being written.
    ASSERT_EQ(test::convert(st.get(), ucs4le("IL-"), 16).consumed, 12u);
    EXPECT_EQ(test::reset(st.get(), 16, false).result, 0u);
    // With no output to write to, the reset succeeds but must not drop the characters, or text
    // would be lost.
    EXPECT_EQ(st->hex_len, 3u);
    test::outcome o = test::reset(st.get(), 16);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, ucs4le("IL-"));
    EXPECT_EQ(st->hex_len, 0u);
}

TEST(Reset, WithoutRoomKeepsHeldCharactersAndWritesThemOnceLater)
{
    test::state st(&ucs4le_desc, &ucs4_target, ILSEQ_FROM_HEX);
    ASSERT_EQ(test::convert(st.get(), ucs4le("IL-"), 16).consumed, 12u);
    // Three held characters need 12 bytes. With 11, two would fit, but none is written: they go
    // out together or not at all, so a retry cannot repeat some of them.
    test::outcome o = test::reset(st.get(), 11);
    EXPECT_EQ(o.result, static_cast<size_t>(-1));
    EXPECT_EQ(o.error, E2BIG);
    EXPECT_EQ(o.out, bytes{});
    EXPECT_EQ(o.out_left, 11u);
    EXPECT_EQ(st->hex_len, 3u);
    EXPECT_EQ(st->err, E2BIG);
    o = test::reset(st.get(), 12);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, ucs4le("IL-"));
    EXPECT_EQ(test::reset(st.get(), 12).out, bytes{}) << "written exactly once";
}

TEST(Reset, AfterACallThatRanOutOfRoomSucceeds)
{
    test::state st(&ucs4le_desc, &ucs4_target);
    ASSERT_EQ(test::convert(st.get(), ucs4le("AB"), 4).error, E2BIG);
    test::outcome o = test::reset(st.get(), 8);
    EXPECT_EQ(o.result, 0u);
    // The E2BIG of the conversion must not survive into the reset, where it would look like a
    // failure of the reset itself.
    EXPECT_EQ(st->err, 0);
}

TEST(Reset, ReturnsZeroAndLeavesTheNonIdenticalCount)
{
    test::state st(&ucs4le_desc, &ucs4_target);
    // A conversion call sets this count anew, whereas a reset must leave it for the caller to
    // read.
    st->irrev_count = 8;
    EXPECT_EQ(test::reset(st.get(), 8).result, 0u);
    EXPECT_EQ(st->irrev_count, 8u);
}

TEST(Reset, StartsByteOrderDetectionAfresh)
{
    test::state st(&ucs4le_desc, &ucs4_target);
    ASSERT_EQ(test::convert(st.get(), ucs4le("A"), 8).result, 0u);
    // Both pointers are taken before the reset and used after it, which works because
    // re-initialisation clears the private states in place.
    auto *src = static_cast<unicode_udata *>(st->from_enc_udata);
    auto *dst = static_cast<unicode_udata *>(st->to_enc_udata);
    ASSERT_EQ(src->endianness_set, 1u);
    ASSERT_EQ(dst->endianness_set, 1u);
    // Re-initialisation depends on neither output nor room.
    test::reset(st.get(), 0, false);
    EXPECT_EQ(src->endianness_set, 0u);
    EXPECT_EQ(dst->endianness_set, 0u);
    EXPECT_EQ(st->from_enc_udata, src) << "the private states are reused";
}

// A state that holds "I" of a possible escape and "A" of a possible
// composition.
void hold_one_of_each(conv_state *st, const comp_entry *tab)
{
    st->hex_buf[0] = 'I';
    st->hex_len = 1;
    // The state keeps a pointer to the table, so the caller's array has to outlive the use of the
    // state.
    st->comp_table = tab;
    st->comp_count = 1;
    st->comp_buf[0] = 'A';
    st->comp_len = 1;
}

TEST(Reset, WritesHeldEscapeThenHeldCompositionThenTheClosingBytes)
{
    // A followed by B composes to x, so a lone A is held in case B comes. The reset ends the text,
    // and A then goes out unchanged.
    const comp_entry tab[] = {{{'A', 'B'}, 2, 'x'}};
    test::state st(&ucs4le_desc, &closing_target);
    hold_one_of_each(st.get(), tab);
    // Three parts of 4 bytes each fill the 12 bytes exactly.
    test::outcome o = test::reset(st.get(), 12);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, ucs4le("IA."));
    EXPECT_EQ(st->comp_len, 0u);
}

TEST(Reset, EachPartThatDoesNotFitStopsTheResetBeforeTheRest)
{
    const comp_entry tab[] = {{{'A', 'B'}, 2, 'x'}};
    struct {
        size_t room;
        bytes out;
        size_t hex_len;
        size_t comp_len;
    } cases[] = {
        {3, {}, 1, 1},           // the held escape character does not fit
        {7, ucs4le("I"), 0, 1},  // the composition inc does not fit
        {11, ucs4le("IA"), 0, 0} // the closing bytes do not fit
    };
    for (const auto &c : cases) {
        test::state st(&ucs4le_desc, &closing_target);
        // Without this conversion endianness_set would be 0 from the start, and the last check
        // could not tell whether the failed reset had cleared it.
        ASSERT_EQ(test::convert(st.get(), ucs4le("Q"), 8).result, 0u); // byte order assigned
        hold_one_of_each(st.get(), tab);
        test::outcome o = test::reset(st.get(), c.room);
        EXPECT_EQ(o.result, static_cast<size_t>(-1)) << c.room;
        EXPECT_EQ(o.error, E2BIG) << c.room;
        EXPECT_EQ(o.out, c.out) << c.room;
        EXPECT_EQ(st->hex_len, c.hex_len) << c.room;
        EXPECT_EQ(st->comp_len, c.comp_len) << c.room;
        EXPECT_EQ(static_cast<unicode_udata *>(st->from_enc_udata)->endianness_set, 1u)
            << "not re-initialised after a failed reset";
    }
}

} // namespace
