// The CP950 encoding through the engine: its read and write functions on
// tables of cases, illegal input under each handling, and every lead byte
// with every ASCII second byte: where the two form no character, the lead
// byte alone is illegal and the ASCII byte is read again.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "encodings/CP950.h"
#include "encodings/UCS-4.h"
#include "encodings/big5/cp950_table.h"
#include "tests/support/conv_support.h"
#include "tests/support/descriptor_checks.h"
#include "tests/support/illegal_input.h"

namespace {

using test::bytes;
using test::illegal_case;
using test::text;
using test::operator+;
using cps = test::code_points;

TEST(Cp950Descriptor, HoldsTheCommonConstants)
{
    test::expect_common_constants(cp950_desc);
}

class Cp950Read : public ::testing::TestWithParam<test::read_case> {};

TEST_P(Cp950Read, ReadsOneCharacterOrReportsTheSequence)
{
    test::expect_read(cp950_desc.read_char, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp950Read,
    ::testing::Values(test::read_case{{'A'}, 1, 0, 'A'}, test::read_case{{0xA3, 0xE1}, 2, 0, 0xA3E1},
                      test::read_case{{0x81, 0x40, 'x'}, 2, 0, 0x8140}, // the first user-defined code
                      test::read_case{{0xFE, 0xFE}, 2, 0, 0xFEFE},
                      test::read_case{{0xA4, 0x5C}, 2, 0, 0xA45C},      // a character whose trail is '\'
                      test::read_case{{0xA3, 0xC0}, 2, 0, 0xA3C0},      // no row: the mapping tells
                      test::read_case{{0xA3, 0x30}, 1, EILSEQ, 0},      // no character, ASCII second byte
                      test::read_case{{0xA4, 0x0A}, 1, EILSEQ, 0}, test::read_case{{0xA4, 0xA0}, 2, EILSEQ, 0},
                      test::read_case{{0xA4, 0x81}, 2, EILSEQ, 0}, test::read_case{{0xA4, 0xFF}, 2, EILSEQ, 0},
                      test::read_case{{0x80, 0x40}, 1, EILSEQ, 0}, test::read_case{{0xFF, 0x40}, 1, EILSEQ, 0},
                      test::read_case{{0xA4}, 0, EINVAL, 0}));

class Cp950Write : public ::testing::TestWithParam<test::write_case> {};

TEST_P(Cp950Write, WritesTheBytesOrNothing)
{
    test::expect_write(cp950_desc.output_char, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp950Write,
                         ::testing::Values(test::write_case{'A', 1, 1, 0, {'A'}},
                                           test::write_case{0xA3E1, 2, 2, 0, {0xA3, 0xE1}},
                                           test::write_case{0xA3E1, 1, 0, E2BIG, {}}));

// One code point through the descriptor's mapping, in each direction.
struct mapping_case {
    inc code;
    uint32_t ucs;
    bool written_back; // the code point is written as this code
};

class Cp950Mapping : public ::testing::TestWithParam<mapping_case> {};

TEST_P(Cp950Mapping, MapsTheRowsOfEachKind)
{
    const mapping_case &c = GetParam();
    uint32_t ucs = 0;
    size_t len = 0;
    ASSERT_EQ(cp950_desc.inc_to_ucs4(&ucs, &len, c.code), 4);
    EXPECT_EQ(ucs, c.ucs);
    inc back = 0;
    ASSERT_EQ(cp950_desc.ucs4_to_inc(&back, &c.ucs, sizeof c.ucs), 4);
    EXPECT_EQ(back == c.code, c.written_back) << std::hex << back;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Cp950Mapping,
    ::testing::Values(mapping_case{0xA3E1, 0x20AC, true},  // the euro sign
                      mapping_case{0xA145, 0x2027, true},  // where Windows differs from the BIG5 table
                      mapping_case{0xF9FE, 0x2593, true},  // box drawing after F9D5
                      mapping_case{0xA2CC, 0x5341, false}, // one-way: written as A451
                      mapping_case{0xF9FA, 0x256D, false}, // one-way: written as A27E
                      mapping_case{0xFA40, 0xE000, true},  // the first code of each user-defined area
                      mapping_case{0x8E40, 0xE311, true}, mapping_case{0x8140, 0xEEB8, true},
                      mapping_case{0xC6A1, 0xF6B1, true}, mapping_case{0xC8FE, 0xF848, true}));

TEST(Cp950Mapping, CodesWithoutRowsAndCodePointsWithoutCodesHaveNone)
{
    for (inc code : {0xA3C0u, 0xA3E2u, 0xA3FEu, 0xA37Fu}) {
        uint32_t ucs = 0;
        size_t len = 0;
        EXPECT_EQ(cp950_desc.inc_to_ucs4(&ucs, &len, code), 0) << std::hex << code;
    }
    for (uint32_t ucs : {0x80u, 0xF8F8u, 0xF849u, 0x10000u, 0x20000u}) {
        inc c = 0;
        EXPECT_EQ(cp950_desc.ucs4_to_inc(&c, &ucs, sizeof ucs), 0) << std::hex << ucs;
    }
}

TEST(Cp950WideCharacters, DenseCodesGoThereAndBack)
{
    for (inc code : {0x41u, 0x8140u, 0x81FEu, 0xA3E1u, 0xFEFEu}) {
        conv_state st{};
        unsigned char wc[4];
        ASSERT_EQ(cp950_desc.output_wchar(&st, code, wc, sizeof wc), 4);
        inc back = 0;
        ASSERT_EQ(cp950_desc.read_wchar(&st, wc, sizeof wc, &back), 4);
        EXPECT_EQ(st.err, 0);
        EXPECT_EQ(back, code);
    }
    conv_state st{};
    const uint32_t none = 256 + 126 * 157; // one past the last dense code
    inc c = 0;
    EXPECT_EQ(cp950_desc.read_wchar(&st, reinterpret_cast<const unsigned char *>(&none), 4, &c), 4);
    EXPECT_EQ(st.err, EILSEQ);
}

class Cp950IllegalInput : public ::testing::TestWithParam<illegal_case> {};

TEST_P(Cp950IllegalInput, FollowsTheFlagsForIllegalInput)
{
    test::expect_illegal_handling(&cp950_desc, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    ByteClasses, Cp950IllegalInput,
    ::testing::Values(
        illegal_case{"lead_before_quote", {0xA3, 0x22}, text("\""), text("?\""), text("IL--A3\"")},
        illegal_case{"lead_before_line_feed", {0xA4, 0x0A}, text("\n"), text("?\n"), text("IL--A4\n")},
        illegal_case{"lead_before_A0", {0xFE, 0xA0}, {}, text("?"), text("IL--FEIL--A0")},
        illegal_case{"byte_80", {0x80}, {}, text("?"), text("IL--80")},
        illegal_case{"byte_FF", {0xFF}, {}, text("?"), text("IL--FF")},
        illegal_case{"code_in_a_gap", {0xA3, 0xC0}, {}, text("?"), text("IL--A3IL--C0")}),
    test::illegal_case_name);

// Every lead byte with every ASCII second byte between "a" and "z": the two
// bytes' character where they form one; else, with illegal input dropped,
// the ASCII byte alone, and replaced, "?" and the ASCII byte.
TEST(Cp950LeadBeforeAscii, TheAsciiByteIsNeverLost)
{
    int illegal = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned second = 0; second < 0x80; ++second) {
            const uint32_t ucs = cp950_ucs_of(lead, second);
            illegal += ucs == 0;
            const bytes in = test::ascii("a") + bytes{static_cast<unsigned char>(lead),
                                                      static_cast<unsigned char>(second)} + test::ascii("z");
            for (uint32_t flags : {ILSEQ_DROP, STR_REPLACE_BAD}) {
                const cps between = ucs != 0 ? cps{ucs} : flags == ILSEQ_DROP ? cps{second} : cps{'?', second};
                test::state st(&cp950_desc, &ucs4le_desc, flags);
                const test::outcome r = test::convert(st.get(), in, 64);
                ASSERT_EQ(test::code_points_of(r.out), text("a") + between + text("z"))
                    << std::hex << lead << " " << second << " flags " << flags;
            }
        }
    }
    // CP950 has a character for every code with a trail byte 40-7E.
    EXPECT_EQ(illegal, 126 * 65) << "every lead byte before 00-3F and 7F";
}

} // namespace
