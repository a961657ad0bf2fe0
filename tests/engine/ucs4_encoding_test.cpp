// The UCS-4 little-endian encoding through its descriptor: which values the
// reader accepts, what the writer writes, the byte-order state, the hex-digit
// values and the identity maps.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "encodings/UCS-4.h"
#include "encodings/ucs_common.h"
#include "tests/support/conv_support.h"
#include "tests/support/death.h"

namespace {

using test::bytes;

// Calls the function slots of ucs4le_desc directly, without a conversion around them, so that each
// return value, error code and stored value can be checked alone. The reader and writer report
// through their return value and st->err, while the byte-order flags live in the state's
// from_enc_udata. An opened test::state supplies both, so each test makes its own and starts with
// clear flags. The maps and the hex-digit slot need no state.
struct read_case {
    bytes in;
    int err;      // err after the read
    int result;   // bytes consumed
    inc value;    // the inc stored (checked only when err is 0)
};

// The cast to int makes the stream print a number; an unsigned char would be printed as a
// character.
void PrintTo(const read_case &c, std::ostream *os)
{
    for (unsigned char b : c.in) *os << std::hex << int{b} << ' ';
}

class Ucs4Reader : public ::testing::TestWithParam<read_case> {};

TEST_P(Ucs4Reader, AcceptsExactlyTheValidValues)
{
    const read_case &c = GetParam();
    test::state st(&ucs4le_desc, &ucs4le_desc);
    // A value that no row expects, so an unwanted store on an error shows up.
    inc v = 0x12345678;
    int n = ucs4le_desc.read_char(st.get(), c.in.data(), c.in.size(), &v);
    // The two errors differ in their return: an illegal value still reports its 4 bytes, so a
    // caller can step over it, while an incomplete one reports 0.
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(st->err, c.err);
    if (c.err == 0) EXPECT_EQ(v, c.value);
    else EXPECT_EQ(v, 0x12345678u) << "no inc is stored on an error";
}

// Rows sit on both sides of each limit: D7FF and E000 are read while D800 and DFFF are refused,
// and 7FFFFFFF is read while 80000000 is refused. Bytes are lowest first, so 00 D8 00 00 is
// 0xD800.
INSTANTIATE_TEST_SUITE_P(
    Values, Ucs4Reader,
    ::testing::Values(read_case{{0x41, 0, 0, 0}, 0, 4, 0x41}, read_case{{0, 0, 0, 0}, 0, 4, 0},
                      read_case{{0xFF, 0xFE, 0, 0}, 0, 4, GI_INC_SKIP},         // byte-order mark: skipped
                      read_case{{0, 0, 0xFE, 0xFF}, EILSEQ, 4, 0},           // 0xFFFE0000, not a mark
                      read_case{{0xFE, 0xFF, 0, 0}, EILSEQ, 4, 0},           // U+FFFE
                      read_case{{0xFF, 0xFF, 0, 0}, EILSEQ, 4, 0},           // U+FFFF
                      read_case{{0xFD, 0xFF, 0, 0}, 0, 4, 0xFFFD},
                      read_case{{0x00, 0xD8, 0, 0}, EILSEQ, 4, 0},           // first surrogate
                      read_case{{0xFF, 0xDF, 0, 0}, EILSEQ, 4, 0},           // last surrogate
                      read_case{{0xFF, 0xD7, 0, 0}, 0, 4, 0xD7FF}, read_case{{0x00, 0xE0, 0, 0}, 0, 4, 0xE000},
                      read_case{{0xFF, 0xFF, 0x10, 0}, 0, 4, 0x10FFFF},
                      read_case{{0x00, 0x00, 0x11, 0}, 0, 4, 0x110000},      // beyond Unicode, still read
                      read_case{{0xFF, 0xFF, 0xFF, 0x7F}, 0, 4, 0x7FFFFFFF},
                      read_case{{0, 0, 0, 0x80}, EILSEQ, 4, 0},
                      read_case{{0x41, 0, 0}, EINVAL, 0, 0},                 // incomplete
                      read_case{{0x41}, EINVAL, 0, 0},
                      read_case{{0x41, 0, 0, 0, 0x42}, 0, 4, 0x41}));        // one of five bytes

TEST(Ucs4Writer, WritesFourBytesLowestFirstOrReportsNoRoom)
{
    test::state st(&ucs4le_desc, &ucs4le_desc);
    unsigned char out[8];
    // The fill byte occurs nowhere in the value written, so an early partial write would be
    // visible.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(ucs4le_desc.output_char(st.get(), 0x12345678, out, 3), 0);
    EXPECT_EQ(st->err, E2BIG);
    EXPECT_EQ(out[0], 0xEE) << "nothing written without room";
    // Cleared by hand so that the final check proves the successful write sets no error, rather
    // than seeing the old E2BIG.
    st->err = 0;
    EXPECT_EQ(ucs4le_desc.output_char(st.get(), 0x12345678, out, 4), 4);
    EXPECT_EQ(bytes(out, out + 4), (bytes{0x78, 0x56, 0x34, 0x12})) << "no byte-order mark first";
    EXPECT_EQ(st->err, 0);
}

TEST(Ucs4ByteOrder, IsAssignedByTheFirstReadAndClearedByReinitialisation)
{
    test::state st(&ucs4le_desc, &ucs4le_desc);
    // A view into the state's own record, not a copy: the reads and the re-initialisation below
    // change what it shows.
    auto *u = static_cast<unicode_udata *>(st->from_enc_udata);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->endianness_set, 0u);
    inc v;
    const unsigned char mark[] = {0xFF, 0xFE, 0, 0};
    ucs4le_desc.read_char(st.get(), mark, 4, &v);
    EXPECT_EQ(u->endianness_set, 1u);
    EXPECT_EQ(u->little_endian, 1u);
    EXPECT_EQ(u->bom_done, 1u);

    void *before = st->from_enc_udata;
    // Given a pointer that is already set, init_udata clears the record in place. The checks
    // through u below depend on that, since a new record would leave u pointing at the old one.
    EXPECT_EQ(ucs4le_desc.init_udata(&st->from_enc_udata), 1);
    EXPECT_EQ(st->from_enc_udata, before) << "an existing state is reused";
    EXPECT_EQ(u->endianness_set, 0u);
    EXPECT_EQ(u->little_endian, 0u);
    EXPECT_EQ(u->bom_done, 0u);
}

// The characters next to the digit ranges are refused, such as '/' and ':' around 0-9. 0x130 and
// 0x146 have the low bytes of '0' and 'F', so a lookup that cut the inc to one byte would wrongly
// accept them.
TEST(Ucs4HexDigits, ValueOfEachDigitCharacter)
{
    const struct {
        inc c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}, {'G', -1}, {'g', -1},
                 {'/', -1}, {':', -1}, {'@', -1}, {0x130, -1}, {0x146, -1}, {0xFFFFFFFF, -1}, {0, -1}};
    for (const auto &c : cases) EXPECT_EQ(ucs4le_desc.hex_to_int(c.c), c.value) << std::hex << c.c;
}

// Lengths and returns count bytes, so one value is 4. A refused value leaves len untouched, and
// ucs4_to_inc reads just the first of the two values when told 4.
TEST(Ucs4Maps, AreIdentitiesAndRefuseTheSkipValue)
{
    uint32_t ucs4[2] = {0, 0};
    size_t len = 0;
    EXPECT_EQ(ucs4le_desc.inc_to_ucs4(ucs4, &len, GI_INC_SKIP), -1);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(ucs4le_desc.inc_to_ucs4(ucs4, &len, 0x10FFFF), 4);
    EXPECT_EQ(ucs4[0], 0x10FFFFu);
    EXPECT_EQ(len, 4u);
    inc c = 0;
    const uint32_t two[2] = {0x4E00, 0x41};
    EXPECT_EQ(ucs4le_desc.ucs4_to_inc(&c, two, 4), 4);
    EXPECT_EQ(c, 0x4E00u);
}

// Prefix lengths are in bytes as well: four incs of 4 bytes make 16.
TEST(Ucs4Descriptor, HasTheReplacementAndPrefixesAndNoWideSlots)
{
    EXPECT_EQ(ucs4le_desc.non_id_char_len, 4u);
    EXPECT_EQ(ucs4le_desc.non_id_char[0], 0x3Fu);
    EXPECT_EQ(ucs4le_desc.non_id_prefix_len, 16u);
    EXPECT_EQ(ucs4le_desc.illegal_prefix_len, 16u);
    const inc ni[4] = {'N', 'I', '-', '-'}, il[4] = {'I', 'L', '-', '-'};
    EXPECT_EQ(std::memcmp(ucs4le_desc.non_id_prefix, ni, sizeof ni), 0);
    EXPECT_EQ(std::memcmp(ucs4le_desc.illegal_prefix, il, sizeof il), 0);
    // A null slot marks an operation this encoding does not provide, so code that uses the
    // descriptor has to test the slot before calling it.
    EXPECT_EQ(ucs4le_desc.read_wchar, nullptr);
    EXPECT_EQ(ucs4le_desc.output_wchar, nullptr);
    EXPECT_EQ(ucs4le_desc.save_udata, nullptr);
    EXPECT_EQ(ucs4le_desc.restore_udata, nullptr);
    EXPECT_EQ(ucs4le_desc.output_reset, nullptr);
}

TEST(Ucs4DeathTest, BrokenCallersStopOnTheirAssertion)
{
    const char *reader = "st != NULL && inbuf != NULL && inbytesleft != 0";
    const unsigned char in[4] = {0x41, 0, 0, 0};
    inc v;
    // The pattern also names the source file and function, which ties the stop to the reader's own
    // assertion and not to one elsewhere.
    EXPECT_DEATH(ucs4le_desc.read_char(nullptr, in, 4, &v),
                 "encodings/UCS-4.cpp:[0-9]+: .*read_ucs4_char.*" + test::assertion_failed(reader));
    test::state st(&ucs4le_desc, &ucs4le_desc);
    EXPECT_DEATH(ucs4le_desc.read_char(st.get(), nullptr, 4, &v), test::assertion_failed(reader));
    EXPECT_DEATH(ucs4le_desc.read_char(st.get(), in, 0, &v), test::assertion_failed(reader));
    const uint32_t two[2] = {1, 2};
    inc c;
    // The array really holds 8 bytes, so what stops the call is the length alone: it must be
    // exactly one value.
    EXPECT_DEATH(ucs4le_desc.ucs4_to_inc(&c, two, 8), test::assertion_failed("ucs4_len == sizeof(unsigned)"));
}

} // namespace
