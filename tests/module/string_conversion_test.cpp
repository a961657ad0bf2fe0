// Converting a whole string in one call with a private state: NUL ends the
// text unless kept, an incomplete last character is illegal input, only two
// flags count, and the held-back characters are flushed by the outcome.

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/module/module_fixture.h"

namespace {

using test::bytes;
using test::operator+;
using test::ucs4le;

// Runs iconvstr on the shared scripted module and checks the return value, errno and both lengths,
// which the call counts down in place to what is left. Most cases are rows of one table run by a
// single parameterized body. The null input and the failed open stand apart, since a row can
// describe neither.
constexpr size_t FAIL = static_cast<size_t>(-1);

struct str_case {
    const char *name;
    bytes in;
    size_t room;
    int flags;
    size_t result;
    int error;
    // Input bytes left unconsumed. A NUL that ends the text stays among them: of the 20 bytes in
    // PQ_NUL_RS, p and q take 8 and 12 remain.
    size_t in_left;
    std::string out;
};

void PrintTo(const str_case &c, std::ostream *os) { *os << c.name; }

class StringConversion : public ::testing::TestWithParam<str_case> {};

TEST_P(StringConversion, ConvertsTheWholeText)
{
    const str_case &c = GetParam();
    std::string out(c.room + 1, '\xEE');
    size_t inlen = c.in.size();
    size_t outlen = c.room;
    // Successful rows expect errno to be 0 afterwards, so a value from earlier code must not
    // linger.
    errno = 0;
    size_t r = test::scripted_module().iconvstr(reinterpret_cast<const char *>(c.in.data()), &inlen, out.data(),
                                                &outlen, c.flags);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(inlen, c.in_left);
    EXPECT_EQ(out.substr(0, c.room - outlen), c.out);
}

const bytes PQ_NUL_RS = ucs4le({'p', 'q', 0, 'r', 's'});
const bytes INCOMPLETE = ucs4le({'A'}) + bytes{0x42, 0, 0};

// A replaced illegal character leaves the result at 0, while the unmappable 0xE9 makes it 4. In
// out_of_room the first code takes two of three bytes, so the second does not fit and its 4 input
// bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringConversion,
    ::testing::Values(
        str_case{"nul_ends_the_text", PQ_NUL_RS, 16, 0, 0, 0, 12, "pq"},
        str_case{"nul_kept_writes_nothing_for_it", PQ_NUL_RS, 16, STR_KEEP_NUL, 0, 0, 0, "pqrs"},
        str_case{"room_used_up_before_the_nul", PQ_NUL_RS, 2, 0, FAIL, E2BIG, 12, "pq"},
        str_case{"incomplete_last_character", INCOMPLETE, 16, 0, FAIL, EINVAL, 3, "A"},
        str_case{"incomplete_last_character_replaced", INCOMPLETE, 16, STR_REPLACE_BAD, 0, 0, 0, "A?"},
        str_case{"illegal_character", ucs4le({'A', 0xD800, 'B'}), 16, 0, FAIL, EILSEQ, 8, "A"},
        str_case{"illegal_character_replaced", ucs4le({'A', 0xD800, 'B'}), 16, STR_REPLACE_BAD, 0, 0, 0, "A?B"},
        str_case{"other_flags_are_masked", ucs4le({0xD800}), 16, ILSEQ_DROP | NONID_TO_HEX, FAIL, EILSEQ, 4, ""},
        str_case{"unmappable_counted", ucs4le({0xE9, 0x4E00}), 16, 0, 4, 0, 0, "?\xA4\x40"},
        str_case{"out_of_room", ucs4le({0x4E00, 0x4E00}), 3, 0, FAIL, E2BIG, 4, "\xA4\x40"},
        str_case{"empty_text", {}, 16, 0, 0, 0, 0, ""},
        str_case{"hex_restoration_cannot_be_asked_for", ucs4le("IL--41"), 16, ILSEQ_FROM_HEX, 0, 0, 0, "IL--41"}),
    [](const ::testing::TestParamInfo<str_case> &p) { return std::string(p.param.name); });

TEST(StringConversion, ANullInputArrayConvertsNothing)
{
    char out[8];
    // Nonzero, so a call that cleared or reduced the length would be noticed.
    size_t inlen = 5;
    size_t outlen = sizeof out;
    EXPECT_EQ(test::scripted_module().iconvstr(nullptr, &inlen, out, &outlen, 0), 0u);
    EXPECT_EQ(inlen, 5u);
    EXPECT_EQ(outlen, sizeof out);
}

TEST(StringConversion, AFailedOpenIsOutOfMemoryWithLengthsUnchanged)
{
    const test::module &m = test::scripted_module();
    const bytes in = ucs4le("AB");
    char out[8];
    size_t inlen = in.size();
    size_t outlen = sizeof out;
    m.fail_allocation(1);
    errno = 0;
    size_t r = m.iconvstr(reinterpret_cast<const char *>(in.data()), &inlen, out, &outlen, 0);
    // Switched off before the checks, because other tests use the same module object.
    m.fail_allocation(0);
    EXPECT_EQ(r, FAIL);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(inlen, in.size());
    EXPECT_EQ(outlen, sizeof out);
}

} // namespace
