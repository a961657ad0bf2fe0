// The Big5 encoding through its descriptor: the readers' byte classes and
// results, the writers, the maps to and from UCS-4, the packing of bytes into
// an inc, and the assertions that stop a broken caller.

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/big5_internal.h"
#include "encodings/encoding_common.h"
#include "tests/support/death.h"
#include "tests/support/descriptor_checks.h"

namespace {

using bytes = std::vector<unsigned char>;
using test::expect_read;
using test::expect_write;
using test::read_case;
using test::UNTOUCHED;
using test::write_case;

// The wide reader and writer exchange dense codes as native integers, so the expected bytes are
// copied from memory rather than spelled out. On a little-endian host 727 (0x2D7) becomes D7 02 00
// 00.
bytes host_order(uint32_t v)
{
    bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

class Big5Reader : public ::testing::TestWithParam<read_case> {};

TEST_P(Big5Reader, ReadsByByteClass)
{
    expect_read(big5_desc.read_char, GetParam());
}

// With EILSEQ the result is the length of the illegal sequence; 0 with EINVAL means that a lead
// byte still waits for its second byte. FEFE is read as a character although it has no row: that
// only shows later, when inc_to_ucs4 returns 0 for it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Big5Reader,
    ::testing::Values(read_case{{0x41}, 1, 0, 0x41}, read_case{{0x00}, 1, 0, 0}, read_case{{0x7F, 0xA4}, 1, 0, 0x7F},
                      read_case{{0xA4, 0x40}, 2, 0, 0xA440}, read_case{{0xA4, 0x40, 0x41}, 2, 0, 0xA440},
                      read_case{{0xA1, 0x40}, 2, 0, 0xA140}, read_case{{0xA1, 0x7E}, 2, 0, 0xA17E},
                      read_case{{0xA1, 0xA1}, 2, 0, 0xA1A1}, read_case{{0xFE, 0xFE}, 2, 0, 0xFEFE},
                      read_case{{0xA1, 0xFE}, 2, 0, 0xA1FE},          // no row in the table: still read
                      read_case{{0xA3, 0xC0}, 2, 0, 0xA3C0},          // unassigned: still read
                      // No row and an ASCII second byte: the lead byte alone.
                      read_case{{0xC8, 0x5C}, 1, EILSEQ, 0}, read_case{{0xA1, 0x5A}, 1, EILSEQ, 0},
                      read_case{{0xFE, 0x40}, 1, EILSEQ, 0}, read_case{{0xC8, 0x7E, 0x41}, 1, EILSEQ, 0},
                      read_case{{0x80}, 1, EILSEQ, 0}, read_case{{0x80, 0x40}, 1, EILSEQ, 0},
                      read_case{{0xA0, 0x40}, 1, EILSEQ, 0}, read_case{{0xFF, 0xA1}, 1, EILSEQ, 0},
                      // An ASCII byte after a lead byte is not part of the illegal sequence.
                      read_case{{0xA4, 0x0A}, 1, EILSEQ, 0}, read_case{{0xA4, 0x00}, 1, EILSEQ, 0},
                      read_case{{0xA4, 0x3F}, 1, EILSEQ, 0}, read_case{{0xA4, 0x7F}, 1, EILSEQ, 0},
                      // A byte that begins no character goes with the lead byte.
                      read_case{{0xA4, 0x80}, 2, EILSEQ, 0}, read_case{{0xA4, 0xA0}, 2, EILSEQ, 0},
                      read_case{{0xA4, 0xFF}, 2, EILSEQ, 0}, read_case{{0xA4}, 0, EINVAL, 0},
                      read_case{{0xFE}, 0, EINVAL, 0}));

class Big5WideReader : public ::testing::TestWithParam<read_case> {};

TEST_P(Big5WideReader, ReadsDenseCodesInHostOrder)
{
    expect_read(big5_desc.read_wchar, GetParam());
}

// A two-byte code is numbered 256 + 157 * (lead - A1) + the trail's position among 40-7E and
// A1-FE: A440 is 256 + 3 * 157 + 0 = 727, and FEFE is the last, 15013. Nothing is numbered 0x80 to
// 0xFF, so both ends of that gap are refused, as is 15014. A refused code still counts as four
// bytes, while an input shorter than four bytes is incomplete and gives 0.
INSTANTIATE_TEST_SUITE_P(
    DenseCodes, Big5WideReader,
    ::testing::Values(read_case{host_order(727), 4, 0, 0xA440}, read_case{host_order(256), 4, 0, 0xA140},
                      read_case{host_order(15013), 4, 0, 0xFEFE}, read_case{host_order(0x41), 4, 0, 0x41},
                      read_case{host_order(0), 4, 0, 0}, read_case{host_order(0x80), 4, EILSEQ, 0},
                      read_case{host_order(0xFF), 4, EILSEQ, 0}, read_case{host_order(15014), 4, EILSEQ, 0},
                      read_case{host_order(0xFFFFFFFF), 4, EILSEQ, 0},
                      read_case{{0xD7, 0x02, 0x00}, 0, EINVAL, 0},
                      read_case{{0xD7}, 0, EINVAL, 0}));

// Eight bytes go in and the result must stay 4, so that a caller can advance by the result and
// find the second code next.
TEST(Big5WideReader, ReadsOnlyTheFirstOfSeveralCodes)
{
    bytes in = host_order(727);
    const bytes second = host_order(0x41);
    in.insert(in.end(), second.begin(), second.end());
    expect_read(big5_desc.read_wchar, read_case{in, 4, 0, 0xA440});
}

class Big5Writer : public ::testing::TestWithParam<write_case> {};

TEST_P(Big5Writer, WritesTheBytesOfTheIncOrNothing)
{
    expect_write(big5_desc.output_char, GetParam());
}

// The cases give the inc, the room, the result, the error and the bytes. The length comes from the
// highest byte that is not zero, so 0x00A10040 takes three bytes and keeps its inner 00, while 0
// still takes one. With too little room the result is 0 and nothing is written, not even the bytes
// that would fit.
INSTANTIATE_TEST_SUITE_P(
    Incs, Big5Writer,
    ::testing::Values(write_case{0xA440, 2, 2, 0, {0xA4, 0x40}}, write_case{0xA440, 1, 0, E2BIG, {}},
                      write_case{0xA440, 0, 0, E2BIG, {}}, write_case{0x41, 1, 1, 0, {0x41}},
                      write_case{0x41, 0, 0, E2BIG, {}}, write_case{0, 1, 1, 0, {0x00}},
                      write_case{0x80, 1, 1, 0, {0x80}},              // not tested against Big5
                      write_case{0x00A10040, 3, 3, 0, {0xA1, 0x00, 0x40}},
                      write_case{0x00A10040, 2, 0, E2BIG, {}},
                      write_case{0x12345678, 4, 4, 0, {0x12, 0x34, 0x56, 0x78}},
                      write_case{0x12345678, 3, 0, E2BIG, {}}));

class Big5WideWriter : public ::testing::TestWithParam<write_case> {};

TEST_P(Big5WideWriter, WritesTheDenseCodeInHostOrder)
{
    expect_write(big5_desc.output_wchar, GetParam());
}

// A lone byte from 0x80 up, or a pair with a bad trail such as A40A, is no error here: the writer
// stores 0xFFFFFFFF and reports four bytes. The wide reader refuses that value with EILSEQ, so it
// can't be mistaken for a character.
INSTANTIATE_TEST_SUITE_P(
    Incs, Big5WideWriter,
    ::testing::Values(write_case{0xA440, 4, 4, 0, host_order(727)}, write_case{0xA440, 3, 0, E2BIG, {}},
                      write_case{0xFEFE, 4, 4, 0, host_order(15013)}, write_case{0x41, 4, 4, 0, host_order(0x41)},
                      write_case{0x41, 3, 0, E2BIG, {}}, write_case{0, 4, 4, 0, host_order(0)},
                      // No complete Big5 character: a value that is no dense code.
                      write_case{0x80, 4, 4, 0, host_order(0xFFFFFFFF)},
                      write_case{0xA4, 4, 4, 0, host_order(0xFFFFFFFF)},
                      write_case{0xA40A, 4, 4, 0, host_order(0xFFFFFFFF)}));

TEST(Big5WideWriter, WritesWhatTheWideReaderReadsBack)
{
    // FEFE has no row in the table and must survive all the same, since the numbering follows the
    // shape of the codes and not their assignment.
    for (inc value : {inc{0x41}, inc{0xA140}, inc{0xA440}, inc{0xC94A}, inc{0xF9DC}, inc{0xFEFE}}) {
        conv_state st{};
        unsigned char buf[4];
        ASSERT_EQ(big5_desc.output_wchar(&st, value, buf, sizeof buf), 4);
        // Starting from UNTOUCHED keeps a read that stores nothing from passing the comparison
        // with value.
        inc back = UNTOUCHED;
        EXPECT_EQ(big5_desc.read_wchar(&st, buf, sizeof buf, &back), 4);
        EXPECT_EQ(st.err, 0);
        EXPECT_EQ(back, value);
    }
}

TEST(Big5IncToUcs4, GivesAsciiItselfAndEveryCodeOfTheTableItsCodePoint)
{
    struct map_case {
        inc value;
        int result;
        uint32_t ucs;
    };
    // C94A and DDFC are Big5's second codes for the characters at A461 and DCD1. They map to the
    // compatibility ideographs FA0C and FA0D instead of 5140 and 55C0, which keeps the four codes
    // distinct on the way back.
    const map_case cases[] = {
        {0x41, 4, 0x41},       {0, 4, 0},             {0x7F, 4, 0x7F},       {0xA440, 4, 0x4E00},
        {0xA140, 4, 0x3000},   {0xF9DC, 4, 0x5AFA},   {0xA461, 4, 0x5140},   {0xC94A, 4, 0xFA0C},
        {0xDCD1, 4, 0x55C0},   {0xDDFC, 4, 0xFA0D},   {0xA1C3, 0, 0},        {0xA3C0, 0, 0},
        {0xC87E, 0, 0},        {0xF9DD, 0, 0},        {0xFEFE, 0, 0}, // codes without a row
    };
    for (const map_case &c : cases) {
        uint32_t ucs[2] = {UNTOUCHED, UNTOUCHED};
        // The 99 is a marker: a code without a row must return 0 and leave both the length and the
        // buffer alone. On success the length is 4, the bytes of one UCS-4 value, and the second
        // element stays untouched.
        size_t len = 99;
        EXPECT_EQ(big5_desc.inc_to_ucs4(ucs, &len, c.value), c.result) << std::hex << c.value;
        EXPECT_EQ(ucs[0], c.result ? c.ucs : UNTOUCHED) << std::hex << c.value;
        EXPECT_EQ(len, c.result ? 4u : 99u) << std::hex << c.value;
        EXPECT_EQ(ucs[1], UNTOUCHED);
    }
}

TEST(Ucs4ToBig5Inc, MapsTheFirstValueThroughTheTable)
{
    struct map_case {
        std::vector<uint32_t> ucs;
        int result;
        inc value; // UNTOUCHED when there is no Big5 counterpart
    };
    // 0x10000 must be refused and not cut to 16 bits, where it would pass for 0, which does map.
    const map_case cases[] = {
        {{0x41}, 4, 0x41},         {{0}, 4, 0},           {{0x7F}, 4, 0x7F},
        {{0x4E00}, 4, 0xA440},     {{0x3000}, 4, 0xA140}, {{0xFF64}, 4, 0xA14E},
        {{0xFA0D}, 4, 0xDDFC},     {{0x55C0}, 4, 0xDCD1}, {{0x4E00, 0x41}, 4, 0xA440}, // only the first
        {{0x41, 0x4E00}, 4, 0x41}, {{0x80}, 0, UNTOUCHED}, {{0x20AC}, 0, UNTOUCHED},
        {{0x10000}, 0, UNTOUCHED}, {{0xFFFFFFFF}, 0, UNTOUCHED},
    };
    for (const map_case &c : cases) {
        inc v = UNTOUCHED;
        // The length is passed in bytes, and the result is the number of bytes used: 4 even when
        // two values (8 bytes) are given.
        EXPECT_EQ(big5_desc.ucs4_to_inc(&v, c.ucs.data(), 4 * c.ucs.size()), c.result) << std::hex << c.ucs[0];
        EXPECT_EQ(v, c.value) << std::hex << c.ucs[0];
    }
}

TEST(Big5Descriptor, HasTheReplacementPrefixesAndOnlyTheHooksItNeeds)
{
    test::expect_common_constants(big5_desc);
    EXPECT_EQ(big5_desc.init_udata, nullptr);
    EXPECT_EQ(big5_desc.save_udata, nullptr);
    EXPECT_EQ(big5_desc.restore_udata, nullptr);
    // Big5 has no shift states, so there is no closing sequence to write at the end of the output.
    EXPECT_EQ(big5_desc.output_reset, nullptr);
}

TEST(IncPacking, PacksBytesFirstMostSignificantAndBack)
{
    struct pack_case {
        bytes mb;
        inc value;
    };
    // The length is not stored in an inc, so only sequences that don't start with a surplus zero
    // byte come back unchanged. 00 41 would pack to 0x41 and unpack to one byte; 01 00 is fine
    // because its zero comes last.
    const pack_case cases[] = {{{0x41}, 0x41},
                               {{0x00}, 0},
                               {{0xA4, 0x40}, 0xA440},
                               {{0x01, 0x00}, 0x100},
                               {{0xA1, 0x00, 0x40}, 0x00A10040},
                               {{0x12, 0x34, 0x56, 0x78}, 0x12345678},
                               {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF}};
    for (const pack_case &c : cases) {
        inc v = UNTOUCHED;
        mb_to_inc(c.mb.data(), c.mb.size(), &v);
        EXPECT_EQ(v, c.value);
        unsigned char mb[INC_MAX_BYTES] = {};
        const int n = inc_to_mb(c.value, mb);
        EXPECT_EQ(bytes(mb, mb + n), c.mb) << std::hex << c.value;
    }
    // The empty sequence is checked apart from the table because it can't make the round trip: it
    // packs to 0, which unpacks to the single byte 00.
    inc v = UNTOUCHED;
    mb_to_inc(nullptr, 0, &v);
    EXPECT_EQ(v, 0u) << "no bytes pack to 0";
}

// Death tests: each assertion reports its text, file, line and function
// (any line: the cases name the file and the function, so that moving code
// does not break them).

struct death_case {
    const char *name;
    std::function<void()> call;
    std::string where; // "file: function", reported as "file:line: function"
    std::string text;
};

// EXPECT_DEATH matches a regular expression, in which a bare dot would stand for any character.
std::string escape_dots(std::string s)
{
    // After the insertion the dot sits at i + 1, so the search resumes at i + 2. Resuming any
    // earlier would find the same dot again and never end.
    for (size_t i = s.find('.'); i != std::string::npos; i = s.find('.', i + 2)) s.insert(i, "\\");
    return s;
}

// PAIR has two bytes, yet some read_wchar cases announce four; they rely on the assertion stopping
// the call before it reads the input. These objects are at namespace scope so that the lambdas
// below can use them without captures.
const unsigned char PAIR[2] = {0xA4, 0x40};
conv_state DEATH_STATE{};
inc DEATH_INC;
uint32_t DEATH_UCS[2];
size_t DEATH_LEN;

// These texts must equal the expressions in the assertions character for character, spacing
// included, so rewording an assertion means changing them too.
const char *const READER_CHECK = "st != NULL && inbuf != NULL && inbytesleft != 0";
const char *const BYTES_CHECK = "mb && (len == 1 && *mb < MSB) || len == 2";

// The inc_to_ucs4 cases expect the report from big5_to_ucs4, where the unpacked bytes are checked.
// 0x80 unpacks to one byte that is not ASCII, and the other two to three and four bytes. A
// two-byte code without a row is no such breach: it returns 0.
const death_case DEATH_CASES[] = {
    {"read_char null state", [] { big5_desc.read_char(nullptr, PAIR, 2, &DEATH_INC); },
     "encodings/BIG5.cpp: read_big5_char", READER_CHECK},
    {"read_char null input", [] { big5_desc.read_char(&DEATH_STATE, nullptr, 2, &DEATH_INC); },
     "encodings/BIG5.cpp: read_big5_char", READER_CHECK},
    {"read_char no bytes", [] { big5_desc.read_char(&DEATH_STATE, PAIR, 0, &DEATH_INC); },
     "encodings/BIG5.cpp: read_big5_char", READER_CHECK},
    {"read_wchar null state", [] { big5_desc.read_wchar(nullptr, PAIR, 4, &DEATH_INC); },
     "encodings/BIG5.cpp: read_big5_wchar", READER_CHECK},
    {"read_wchar null input", [] { big5_desc.read_wchar(&DEATH_STATE, nullptr, 4, &DEATH_INC); },
     "encodings/BIG5.cpp: read_big5_wchar", READER_CHECK},
    {"read_wchar no bytes", [] { big5_desc.read_wchar(&DEATH_STATE, PAIR, 0, &DEATH_INC); },
     "encodings/BIG5.cpp: read_big5_wchar", READER_CHECK},
    {"inc_to_ucs4 one byte 0x80", [] { big5_desc.inc_to_ucs4(DEATH_UCS, &DEATH_LEN, 0x80); },
     "encodings/BIG5.cpp: big5_to_ucs4", BYTES_CHECK},
    {"inc_to_ucs4 three bytes", [] { big5_desc.inc_to_ucs4(DEATH_UCS, &DEATH_LEN, 0x00A10040); },
     "encodings/BIG5.cpp: big5_to_ucs4", BYTES_CHECK},
    {"inc_to_ucs4 four bytes", [] { big5_desc.inc_to_ucs4(DEATH_UCS, &DEATH_LEN, 0xA440A440); },
     "encodings/BIG5.cpp: big5_to_ucs4", BYTES_CHECK},
    {"big5_to_ucs4 null bytes", [] { big5_to_ucs4(nullptr, 2, DEATH_UCS); },
     "encodings/BIG5.cpp: big5_to_ucs4", BYTES_CHECK},
    {"ucs4_to_big5 null bytes", [] { ucs4_to_big5(0x4E00, nullptr); },
     "encodings/BIG5.cpp: ucs4_to_big5", "mb"},
    {"mb_to_inc five bytes", [] { const unsigned char five[5] = {1, 2, 3, 4, 5}; mb_to_inc(five, 5, &DEATH_INC); },
     "encodings/encoding_common.h: mb_to_inc", "len <= 4"},
};

class Big5AssertionDeathTest : public ::testing::TestWithParam<death_case> {};

TEST_P(Big5AssertionDeathTest, StopsWithTheExpressionText)
{
    const death_case &c = GetParam();
    const size_t colon = c.where.find(": ");
    // Turns "encodings/BIG5.cpp: read_big5_char" into "encodings/BIG5\.cpp:[0-9]+:
    // read_big5_char". Each where needs its ": ", since without it the second substr would throw.
    const std::string where = escape_dots(c.where.substr(0, colon)) + ":[0-9]+" + c.where.substr(colon);
    EXPECT_DEATH(c.call(), where + ": " + test::assertion_failed(c.text)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Preconditions, Big5AssertionDeathTest, ::testing::ValuesIn(DEATH_CASES),
                         [](const ::testing::TestParamInfo<death_case> &param) {
                             std::string name = param.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, and no duplicates: "read_char no bytes" becomes
                             // "read_char_no_bytes". Two names that differ only in punctuation
                             // would collide.
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
