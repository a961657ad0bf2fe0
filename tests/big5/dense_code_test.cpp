// The dense numbering of Big5 codes: ASCII as itself, the 14,758 two-byte
// codes as 256 to 15013 in code order, and the refusals of both directions.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <vector>

#include "encodings/big5/zh_TW.BIG5.h"

namespace {

using bytes = std::vector<unsigned char>;

TEST(DenseCode, NumbersEveryTwoByteCodeConsecutivelyAndBack)
{
    // Each lead byte has 63 trails in 40-7E and 94 in A1-FE, 157 together, and there are 94 lead
    // bytes: 94 * 157 = 14758 codes, from 256 to 15013.
    uint32_t expected = 256;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1) continue; // not a trail byte
            const unsigned char mb[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            uint32_t wc = 0;
            // The checks in this loop are assertions because one slip in the numbering would make
            // every later code fail as well.
            ASSERT_EQ(__mbtowc_dense_big5(nullptr, &wc, mb, 2), 2) << std::hex << lead << trail;
            ASSERT_EQ(wc, expected) << std::hex << lead << trail;
            unsigned char back[2] = {0, 0};
            ASSERT_EQ(__wctomb_dense_big5(nullptr, back, wc), 2) << wc;
            ASSERT_EQ(bytes(back, back + 2), bytes(mb, mb + 2)) << wc;
            ++expected;
        }
    }
    EXPECT_EQ(expected - 256, 14758u);
}

TEST(DenseCode, IsAsciiItselfBelow0x80)
{
    for (uint32_t c = 0; c < 0x80; ++c) {
        const unsigned char mb = static_cast<unsigned char>(c);
        uint32_t wc = 0xDEADBEEF;
        // As with the standard mbtowc, the null character gives 0 instead of a length, but its
        // value is still stored. The other direction has no such exception and returns 1 for it.
        EXPECT_EQ(__mbtowc_dense_big5(nullptr, &wc, &mb, 1), c == 0 ? 0 : 1) << c;
        EXPECT_EQ(wc, c);
        unsigned char back[2] = {0xEE, 0xEE};
        EXPECT_EQ(__wctomb_dense_big5(nullptr, back, c), 1) << c;
        EXPECT_EQ(back[0], c);
        EXPECT_EQ(back[1], 0xEE) << "one byte only";
    }
}

// n is kept apart from the size of in, so that a case can offer fewer bytes than it holds, down to
// none.
struct mbtowc_case {
    bytes in;
    size_t n;
    int result;
    uint32_t wc; // stored when result >= 0
    int err;     // errno afterwards; 0: unchanged
};

void PrintTo(const mbtowc_case &c, std::ostream *os)
{
    *os << c.n << " of" << std::hex;
    for (unsigned char b : c.in) *os << " " << int{b};
}

class DenseFromBytes : public ::testing::TestWithParam<mbtowc_case> {};

TEST_P(DenseFromBytes, GivesTheCodeOrRefuses)
{
    const mbtowc_case &c = GetParam();
    // A null pwc asks for the result alone; length and errno must be the same as when the code is
    // stored.
    for (bool with_pwc : {true, false}) {
        uint32_t wc = 0xDEADBEEF;
        // A successful or incomplete call leaves errno as it was, so an old value would spoil the
        // comparison.
        errno = 0;
        EXPECT_EQ(__mbtowc_dense_big5(nullptr, with_pwc ? &wc : nullptr, c.in.data(), c.n), c.result);
        EXPECT_EQ(errno, c.err);
        if (with_pwc) {
            EXPECT_EQ(wc, c.result >= 0 ? c.wc : 0xDEADBEEF);
        }
    }
}

// The trail positions run on across the gap: A17E is 256 + 62 = 318 and A1A1 is 319. A3C0 is 256 +
// 2 * 157 + 63 + 31 = 664. Both failures return -1, and only errno tells them apart: A1 alone may
// still be completed, whereas 80 alone is illegal at once because no second byte could help.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DenseFromBytes,
    ::testing::Values(mbtowc_case{{0xA1, 0x40}, 2, 2, 256, 0}, mbtowc_case{{0xA1, 0x7E}, 2, 2, 318, 0},
                      mbtowc_case{{0xA1, 0xA1}, 2, 2, 319, 0}, mbtowc_case{{0xA1, 0xFE}, 2, 2, 412, 0},
                      mbtowc_case{{0xA2, 0x40}, 2, 2, 413, 0}, mbtowc_case{{0xA4, 0x40}, 2, 2, 727, 0},
                      mbtowc_case{{0xF9, 0xDC}, 2, 2, 14194, 0}, mbtowc_case{{0xFE, 0xFE}, 2, 2, 15013, 0},
                      mbtowc_case{{0xA3, 0xC0, 0x41}, 3, 2, 664, 0}, // unassigned, still numbered
                      mbtowc_case{{0x41, 0xA4}, 2, 1, 0x41, 0}, mbtowc_case{{0x00}, 1, 0, 0, 0},
                      mbtowc_case{{0xA1}, 1, -1, 0, 0},            // incomplete: errno unchanged
                      mbtowc_case{{0xA1, 0x40}, 0, -1, 0, 0},      // nothing to examine
                      mbtowc_case{{0xA1, 0x30}, 2, -1, 0, EILSEQ}, mbtowc_case{{0xA1, 0x7F}, 2, -1, 0, EILSEQ},
                      mbtowc_case{{0xA1, 0xA0}, 2, -1, 0, EILSEQ}, mbtowc_case{{0xA1, 0xFF}, 2, -1, 0, EILSEQ},
                      mbtowc_case{{0x80, 0x40}, 2, -1, 0, EILSEQ}, mbtowc_case{{0xA0, 0x40}, 2, -1, 0, EILSEQ},
                      mbtowc_case{{0xFF, 0x40}, 2, -1, 0, EILSEQ}, mbtowc_case{{0x80}, 1, -1, 0, EILSEQ}));

// A null byte pointer is the standard question whether the encoding has shift states; 0 answers
// no, and nothing is stored.
TEST(DenseCode, ReportsNoShiftStatesForANullPointer)
{
    uint32_t wc = 0xDEADBEEF;
    EXPECT_EQ(__mbtowc_dense_big5(nullptr, &wc, nullptr, 2), 0);
    EXPECT_EQ(wc, 0xDEADBEEFu);
    EXPECT_EQ(__wctomb_dense_big5(nullptr, nullptr, 727), 0);
}

class DenseToBytesRefusal : public ::testing::TestWithParam<uint32_t> {};

// Unlike the other direction, a refusal here doesn't set errno, so a caller has only the -1 to go
// by.
TEST_P(DenseToBytesRefusal, WritesNothingAndLeavesErrno)
{
    unsigned char out[2] = {0xEE, 0xEE};
    errno = 0;
    EXPECT_EQ(__wctomb_dense_big5(nullptr, out, GetParam()), -1);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(bytes(out, out + 2), (bytes{0xEE, 0xEE}));
}

// The values cover the unnumbered gap 0x80 to 0xFF, the first number past the last code, and large
// ones such as 0x10000, which would look like 0 if cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(NotDenseCodes, DenseToBytesRefusal,
                         ::testing::Values(0x80u, 0xA0u, 0xFFu, 15014u, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu));

} // namespace
