// The UTF-8 encoding through its descriptor: which byte sequences the reader
// accepts and how long each illegal one is, what the writer writes, the maps
// to and from UCS-4, and the reader's precondition.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "encodings/UTF-8.h"
#include "tests/support/conv_support.h"
#include "tests/support/death.h"
#include "tests/support/descriptor_checks.h"

namespace {

using test::bytes;

using test::read_case;
using test::UNTOUCHED;
using test::write_case;

// Each case lists the input bytes, the byte count the reader must return, the error it must leave
// and the value it must store. For an illegal sequence the count is the length of that sequence,
// not of the whole input.
class Utf8Reader : public ::testing::TestWithParam<read_case> {};

TEST_P(Utf8Reader, ReadsOneCharacterOrOneMaximalSubpart)
{
    test::expect_read(utf8_desc.read_char, GetParam());
}

// The values sit on both sides of each change of length (7F/80, 7FF/800, FFFF/10000) and of the
// surrogate gap (D7FF/E000). E4 B8 80 gives 4 << 12 | 38 << 6 | 0 = 4E00. The last case has a
// fourth byte that the reader must leave alone.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, Utf8Reader,
    ::testing::Values(read_case{{0x41}, 1, 0, 0x41}, read_case{{0x00}, 1, 0, 0}, read_case{{0x7F}, 1, 0, 0x7F},
                      read_case{{0xC2, 0x80}, 2, 0, 0x80}, read_case{{0xDF, 0xBF}, 2, 0, 0x7FF},
                      read_case{{0xE0, 0xA0, 0x80}, 3, 0, 0x800}, read_case{{0xE4, 0xB8, 0x80}, 3, 0, 0x4E00},
                      read_case{{0xED, 0x9F, 0xBF}, 3, 0, 0xD7FF}, read_case{{0xEE, 0x80, 0x80}, 3, 0, 0xE000},
                      read_case{{0xEF, 0xBF, 0xBD}, 3, 0, 0xFFFD},
                      read_case{{0xEF, 0xBF, 0xBE}, 3, 0, 0xFFFE}, // noncharacters are characters
                      read_case{{0xEF, 0xBF, 0xBF}, 3, 0, 0xFFFF},
                      read_case{{0xF0, 0x90, 0x80, 0x80}, 4, 0, 0x10000},
                      read_case{{0xF3, 0xBF, 0xBF, 0xBF}, 4, 0, 0xFFFFF},
                      read_case{{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0, 0x10FFFF},
                      read_case{{0xEF, 0xBB, 0xBF}, 3, 0, GI_INC_SKIP}, // byte-order mark: skipped
                      read_case{{0xE4, 0xB8, 0x80, 0xE4}, 3, 0, 0x4E00}));

// The count decides where reading resumes: C2 41 is illegal for one byte, so 41 is still read as a
// character. A cut-off start counts 0 with EINVAL, since more input could complete it. E0 80 is
// EILSEQ even when cut off, because E0 needs A0-BF next and no further byte can mend it.
INSTANTIATE_TEST_SUITE_P(
    IllFormed, Utf8Reader,
    ::testing::Values(
        // Overlong forms: the lead byte alone.
        read_case{{0xC0, 0x80}, 1, EILSEQ, 0}, read_case{{0xC1, 0xBF}, 1, EILSEQ, 0},
        read_case{{0xE0, 0x80, 0x80}, 1, EILSEQ, 0}, read_case{{0xE0, 0x9F, 0xBF}, 1, EILSEQ, 0},
        read_case{{0xF0, 0x80, 0x80, 0x80}, 1, EILSEQ, 0}, read_case{{0xF0, 0x8F, 0xBF, 0xBF}, 1, EILSEQ, 0},
        // Surrogates.
        read_case{{0xED, 0xA0, 0x80}, 1, EILSEQ, 0}, read_case{{0xED, 0xBF, 0xBF}, 1, EILSEQ, 0},
        // Above U+10FFFF, and the bytes F5-FF that no character begins with.
        read_case{{0xF4, 0x90, 0x80, 0x80}, 1, EILSEQ, 0}, read_case{{0xF5, 0x80, 0x80, 0x80}, 1, EILSEQ, 0},
        read_case{{0xF7, 0xBF, 0xBF, 0xBF}, 1, EILSEQ, 0}, read_case{{0xF8, 0x88, 0x80, 0x80}, 1, EILSEQ, 0},
        read_case{{0xFC, 0x84, 0x80, 0x80}, 1, EILSEQ, 0}, read_case{{0xFE}, 1, EILSEQ, 0},
        read_case{{0xFF, 0x41}, 1, EILSEQ, 0},
        // Lone continuation bytes.
        read_case{{0x80}, 1, EILSEQ, 0}, read_case{{0xBF, 0x80}, 1, EILSEQ, 0},
        // A continuation missing: the well-formed start is the illegal sequence.
        read_case{{0xC2, 0x41}, 1, EILSEQ, 0}, read_case{{0xC2, 0xC2, 0x80}, 1, EILSEQ, 0},
        read_case{{0xE1, 0x41}, 1, EILSEQ, 0}, read_case{{0xE1, 0x80, 0x41}, 2, EILSEQ, 0},
        read_case{{0xE0, 0xA0, 0xC0}, 2, EILSEQ, 0}, read_case{{0xF1, 0x80, 0x41}, 2, EILSEQ, 0},
        read_case{{0xF1, 0x80, 0x80, 0x41}, 3, EILSEQ, 0}, read_case{{0xF4, 0x8F, 0xBF, 0xE4}, 3, EILSEQ, 0},
        // Cut off by the end of the input: a well-formed start is incomplete,
        // anything else illegal.
        read_case{{0xC2}, 0, EINVAL, 0}, read_case{{0xE1}, 0, EINVAL, 0}, read_case{{0xE1, 0x80}, 0, EINVAL, 0},
        read_case{{0xE0, 0xA0}, 0, EINVAL, 0}, read_case{{0xED, 0x9F}, 0, EINVAL, 0},
        read_case{{0xF0, 0x90, 0x80}, 0, EINVAL, 0}, read_case{{0xF4, 0x8F, 0xBF}, 0, EINVAL, 0},
        read_case{{0xE0, 0x80}, 1, EILSEQ, 0}, read_case{{0xED, 0xA0}, 1, EILSEQ, 0},
        read_case{{0xF4, 0x90}, 1, EILSEQ, 0}, read_case{{0xC0}, 1, EILSEQ, 0}, read_case{{0xF5}, 1, EILSEQ, 0}));

// Every scalar value's UTF-8 form reads back as that value and only it; and
// among all sequences of up to three bytes, the reader takes as one whole
// character exactly those that the writer writes for the value read.
TEST(Utf8Reader, AcceptsExactlyTheShortestFormOfEveryScalarValue)
{
    conv_state st{};
    // Four bytes hold the longest form, F4 8F BF BF for 10FFFF, so E2BIG cannot arise in either
    // loop.
    unsigned char buf[4];
    for (uint32_t v = 0; v <= 0x10FFFF; ++v) {
        if (v >= 0xD800 && v <= 0xDFFF) continue;
        // One state serves every call, so the error is cleared before each step that checks it; a
        // leftover error would be blamed on the wrong value.
        st.err = 0;
        const int n = utf8_desc.output_char(&st, v, buf, sizeof buf);
        // This must hold before n is cast to size_t below: a negative n would become a huge
        // length. ASSERT also ends the test at the first bad value instead of reporting over a
        // million.
        ASSERT_GT(n, 0) << std::hex << v;
        inc back = UNTOUCHED;
        ASSERT_EQ(utf8_desc.read_char(&st, buf, static_cast<size_t>(n), &back), n) << std::hex << v;
        ASSERT_EQ(st.err, 0) << std::hex << v;
        // FEFF is written as EF BB BF, which the reader takes as a byte-order mark, so it is the
        // one value that does not come back as itself.
        ASSERT_EQ(back, v == 0xFEFF ? GI_INC_SKIP : v) << std::hex << v;
    }
    size_t accepted = 0;
    // s packs three input bytes, the first in the top eight bits, so the loop covers all 2^24
    // combinations.
    for (uint32_t s = 0; s < (1u << 24); ++s) {
        const unsigned char in[3] = {static_cast<unsigned char>(s >> 16), static_cast<unsigned char>(s >> 8),
                                     static_cast<unsigned char>(s)};
        for (size_t len = 1; len <= 3; ++len) {
            // A shorter input is tried only when the bytes it leaves out are zero. For len 1 the
            // mask is FFFF: 41 is tried at s = 410000 and passed over at 410001.
            if (len < 3 && (s & ((1u << (8 * (3 - len))) - 1)) != 0) continue; // each shorter one once
            st.err = 0;
            inc v = UNTOUCHED;
            // Both conditions are needed: C0 alone returns 1, which equals len, but with EILSEQ. A
            // shorter return, such as 1 for 41 41, means the input is not a single character.
            if (utf8_desc.read_char(&st, in, len, &v) != static_cast<int>(len) || st.err != 0) continue;
            ++accepted;
            // The skip marker has no UTF-8 form, so the mark's own value goes to the writer, which
            // must give EF BB BF again.
            if (v == GI_INC_SKIP) v = 0xFEFF;
            st.err = 0;
            // An overlong form would fail here: C1 81, if read as 41, would be written back as one
            // byte, not two.
            ASSERT_EQ(utf8_desc.output_char(&st, v, buf, sizeof buf), static_cast<int>(len)) << std::hex << s;
            ASSERT_EQ(std::memcmp(buf, in, len), 0) << std::hex << s;
        }
    }
    // 128 one-byte, 1920 two-byte and 61440 three-byte forms make 63488, which is 10000 - 800 in
    // hex.
    EXPECT_EQ(accepted, 0x10000u - 0x800u) << "one sequence per value below U+10000, surrogates excepted";
}

// Each case lists the value, the room in the output, the count to be returned, the error and the
// bytes written.
class Utf8Writer : public ::testing::TestWithParam<write_case> {};

TEST_P(Utf8Writer, WritesTheShortestFormOrNothing)
{
    test::expect_write(utf8_desc.output_char, GetParam());
}

// Lengths are tried with exactly enough room and with one byte too few. Both a full output and a
// value without a form return 0; only E2BIG tells the caller that more room would help.
INSTANTIATE_TEST_SUITE_P(
    Incs, Utf8Writer,
    ::testing::Values(write_case{0x41, 1, 1, 0, {0x41}}, write_case{0, 1, 1, 0, {0x00}},
                      write_case{0x41, 0, 0, E2BIG, {}}, write_case{0x80, 2, 2, 0, {0xC2, 0x80}},
                      write_case{0x7FF, 2, 2, 0, {0xDF, 0xBF}}, write_case{0x7FF, 1, 0, E2BIG, {}},
                      write_case{0x800, 3, 3, 0, {0xE0, 0xA0, 0x80}}, write_case{0x4E00, 3, 3, 0, {0xE4, 0xB8, 0x80}},
                      write_case{0x4E00, 2, 0, E2BIG, {}}, write_case{0xFFFF, 3, 3, 0, {0xEF, 0xBF, 0xBF}},
                      write_case{0x10000, 4, 4, 0, {0xF0, 0x90, 0x80, 0x80}},
                      write_case{0x10FFFF, 4, 4, 0, {0xF4, 0x8F, 0xBF, 0xBF}},
                      write_case{0x10FFFF, 3, 0, E2BIG, {}},
                      // No UTF-8 form: nothing written, no error of its own.
                      write_case{0xD800, 4, 0, 0, {}}, write_case{0xDFFF, 4, 0, 0, {}},
                      write_case{0x110000, 4, 0, 0, {}}, write_case{GI_INC_SKIP, 4, 0, 0, {}}));

TEST(Utf8Maps, AreIdentitiesOverTheScalarValues)
{
    struct map_case {
        uint32_t value;
        bool scalar;
    };
    for (const map_case &c : {map_case{0x41, true}, map_case{0, true}, map_case{0xD7FF, true}, map_case{0xE000, true},
                              map_case{0xFFFF, true}, map_case{0x10FFFF, true}, map_case{0xD800, false},
                              map_case{0xDFFF, false}, map_case{0x110000, false}, map_case{0x7FFFFFFF, false},
                              map_case{GI_INC_SKIP, false}}) {
        uint32_t ucs4[2] = {UNTOUCHED, UNTOUCHED};
        // No successful call gives 99, so finding it afterwards shows that a refused value left
        // the length alone.
        size_t len = 99;
        EXPECT_EQ(utf8_desc.inc_to_ucs4(ucs4, &len, c.value), c.scalar ? 4 : -1) << std::hex << c.value;
        EXPECT_EQ(ucs4[0], c.scalar ? c.value : UNTOUCHED) << std::hex << c.value;
        EXPECT_EQ(len, c.scalar ? 4u : 99u) << std::hex << c.value;

        // The valid second value shows that only one is taken: the return is 4 of the 8 bytes
        // offered. After a bad first value the map must return 0, not go on to 41. Refusal is 0
        // here but -1 in the other direction.
        const uint32_t two[2] = {c.value, 0x41};
        inc v = UNTOUCHED;
        EXPECT_EQ(utf8_desc.ucs4_to_inc(&v, two, sizeof two), c.scalar ? 4 : 0) << std::hex << c.value;
        EXPECT_EQ(v, c.scalar ? c.value : UNTOUCHED) << std::hex << c.value << ": only the first value";
    }
}

TEST(Utf8Descriptor, HasTheReplacementPrefixesAndNoPrivateState)
{
    test::expect_common_constants(utf8_desc);
    EXPECT_EQ(utf8_desc.init_udata, nullptr);
    EXPECT_EQ(utf8_desc.save_udata, nullptr);
    EXPECT_EQ(utf8_desc.restore_udata, nullptr);
    EXPECT_EQ(utf8_desc.read_wchar, nullptr);
    EXPECT_EQ(utf8_desc.output_wchar, nullptr);
    // UTF-8 has no shift state, so the end of the output needs no closing sequence.
    EXPECT_EQ(utf8_desc.output_reset, nullptr);
}

TEST(Utf8ReaderDeathTest, StopsOnANullOrEmptyInput)
{
    // Each call below breaks just one part of the condition, so every part is shown to stop the
    // reader by itself.
    const unsigned char in[1] = {0x41};
    conv_state st{};
    inc v;
    // This repeats the text of the reader's assertion, so rewording the condition there means
    // changing it here too.
    const std::string check = test::assertion_failed("st != NULL && inbuf != NULL && inbytesleft != 0");
    EXPECT_DEATH(utf8_desc.read_char(nullptr, in, 1, &v), check);
    EXPECT_DEATH(utf8_desc.read_char(&st, nullptr, 1, &v), check);
    EXPECT_DEATH(utf8_desc.read_char(&st, in, 0, &v), check);
}

} // namespace
