// The module's transliterate as the engine calls it: every row of its table,
// what it leaves alone, that it never writes past the 8 values, and calls from
// several threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/BIG5-HKSCS.h"
#include "encodings/CP950.h"
#include "tests/translit/translit_module.h"

namespace {

using translit_test::rows;

constexpr uint32_t SENTINEL = 0xDEADBEEF;
constexpr size_t AREA = 8;     // values the engine provides
constexpr size_t GUARD = 4;    // values after them that must stay untouched

struct call_result {
    int result;
    size_t len;
    uint32_t out[AREA + GUARD];
};

call_result call(translit_test::translit_fn fn, const uint32_t *in, size_t in_len)
{
    call_result r{};
    std::fill(std::begin(r.out), std::end(r.out), SENTINEL);
    r.len = 12345;
    r.result = fn(r.out, &r.len, in, in_len);
    return r;
}

call_result call(translit_test::translit_fn fn, uint32_t cp) { return call(fn, &cp, sizeof cp); }

bool converts(uint32_t cp, const encoding_desc &to = big5_desc)
{
    inc c = 0;
    return to.ucs4_to_inc(&c, &cp, sizeof cp) == 4;
}

using translit_test::is_key;

class TranslitModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        fn = translit_test::module_fn();
        ASSERT_NE(fn, nullptr) << "cannot load " << GI_TEST_CJKV_TRANSLIT << ": " << dlerror();
    }
    translit_test::translit_fn fn = nullptr;
};

TEST_F(TranslitModule, GivesEveryRowItsSubstituteAndWritesNothingBeyondIt)
{
    for (const auto &row : rows) {
        const call_result r = call(fn, row.from);
        ASSERT_NE(r.result, 0) << "U+" << std::hex << row.from;
        ASSERT_EQ(r.len, row.count * 4) << "U+" << std::hex << row.from;
        for (size_t i = 0; i < row.count; ++i)
            EXPECT_EQ(r.out[i], row.to[i]) << "U+" << std::hex << row.from << " value " << i;
        for (size_t i = row.count; i < AREA + GUARD; ++i)
            ASSERT_EQ(r.out[i], SENTINEL) << "U+" << std::hex << row.from << " wrote value " << i;
    }
}

// Each key is a character that Big5, or another variant the table serves,
// cannot convert, and each value of its substitute one that every variant
// asking for it can (Big5 for a key it lacks, else each variant that lacks
// the key), so the engine writes the substitute whole.
TEST_F(TranslitModule, EveryKeyLacksAVariantAndEveryValueHasIt)
{
    struct variant {
        const char *name;
        const encoding_desc &desc;
    };
    const variant big5{"BIG5", big5_desc};
    const variant others[] = {{"CP950", cp950_desc}, {"BIG5-HKSCS", big5hkscs_desc}};
    for (const auto &row : rows) {
        EXPECT_GE(row.from, 0x80u);
        std::vector<const variant *> asking;
        if (!converts(row.from)) asking.push_back(&big5);
        else
            for (const variant &v : others)
                if (!converts(row.from, v.desc)) asking.push_back(&v);
        EXPECT_FALSE(asking.empty()) << "U+" << std::hex << row.from << " needs no substitute";
        for (const variant *v : asking)
            for (size_t i = 0; i < row.count; ++i)
                EXPECT_TRUE(converts(row.to[i], v->desc))
                    << "U+" << std::hex << row.from << ": value U+" << row.to[i] << " has no " << v->name << " code";
    }
}

// Invisible format characters (soft hyphen, zero-width and direction
// controls, invisible operators) and combining marks alone are written as
// nothing (the generator refuses any other empty row); a mark that negates
// what it follows is written as its line.
TEST_F(TranslitModule, WritesNothingForInvisibleFormatCharactersAndMarks)
{
    const std::vector<uint32_t> invisible = {0x00AD, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,
                                             0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060,
                                             0x2061, 0x2062, 0x2063, 0x2064, 0x2066, 0x2067,
                                             0x2068, 0x2069};
    const std::vector<uint32_t> marks = {0x0300, 0x0301, 0x036F, 0x05B0, 0x064B, 0x1DC0,
                                         0x20DD, 0x3099, 0xFE0F, 0xE0100};
    for (const auto &cps : {invisible, marks}) {
        for (uint32_t cp : cps) {
            const call_result r = call(fn, cp);
            EXPECT_NE(r.result, 0) << "U+" << std::hex << cp;
            EXPECT_EQ(r.len, 0u) << "U+" << std::hex << cp;
            EXPECT_EQ(r.out[0], SENTINEL) << "U+" << std::hex << cp;
        }
    }
    for (uint32_t cp : {0x0338u, 0x20D2u}) {
        const call_result r = call(fn, cp);
        EXPECT_NE(r.len, 0u) << "U+" << std::hex << cp << " negates: it is written";
    }
}

TEST_F(TranslitModule, HasNoSubstituteForWhatItDoesNotList)
{
    struct no_entry {
        uint32_t cp;
        const char *why;
    };
    const no_entry cases[] = {
        {0x41, "ASCII converts as itself"},
        {0x4E00, "Big5 has it"},
        {0x00B7, "Big5, CP950 and BIG5-HKSCS have it (the middle dot at A150)"},
        {0xAC00, "a Hangul syllable has nothing in Big5"},
        {0x2209, "not an element of: Big5 has no element-of sign to negate"},
        {0x5088, "an ideograph with no variant that Big5 has"},
        {0xE000, "a private-use code point no Big5 mapping uses for a code of ours"},
        {0x110000, "beyond Unicode"},
        {0xFFFFFFFF, "not a code point"},
    };
    for (const no_entry &c : cases) {
        const call_result r = call(fn, c.cp);
        EXPECT_EQ(r.result, 0) << "U+" << std::hex << c.cp << ": " << c.why;
        EXPECT_EQ(r.out[0], SENTINEL) << "U+" << std::hex << c.cp;
    }
}

TEST_F(TranslitModule, HasNoSubstituteForASequenceOfValues)
{
    const uint32_t e_acute[] = {0x65, 0x0301};
    const uint32_t two_keys[] = {0x00E9, 0x00E9};
    EXPECT_EQ(call(fn, e_acute, sizeof e_acute).result, 0);
    EXPECT_EQ(call(fn, two_keys, sizeof two_keys).result, 0);
    EXPECT_EQ(call(fn, two_keys, 6).result, 0) << "a length that is not whole values";
}

// Over every code point and a few values beyond: a substitute exactly for the
// listed keys, whole values, never more than the 8 the engine provides.
TEST_F(TranslitModule, AnswersOnlyForListedKeysOverTheWholeCodeSpace)
{
    std::vector<uint32_t> cps;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) cps.push_back(cp);
    for (uint32_t cp : {0x110000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu}) cps.push_back(cp);
    size_t answered = 0;
    for (uint32_t cp : cps) {
        const call_result r = call(fn, cp);
        ASSERT_EQ(r.result != 0, is_key(cp)) << "U+" << std::hex << cp;
        for (size_t i = AREA; i < AREA + GUARD; ++i) ASSERT_EQ(r.out[i], SENTINEL) << "U+" << std::hex << cp;
        if (r.result == 0) continue;
        ++answered;
        ASSERT_EQ(r.len % 4, 0u) << "U+" << std::hex << cp;
        ASSERT_LE(r.len, AREA * 4) << "U+" << std::hex << cp;
    }
    EXPECT_EQ(answered, std::size(rows));
}

// A pure lookup: threads calling at once all get the same answers.
TEST_F(TranslitModule, GivesTheSameAnswersToThreadsCallingAtOnce)
{
    std::atomic<int> wrong{0};
    auto work = [&] {
        for (int pass = 0; pass < 5; ++pass) {
            for (const auto &row : rows) {
                const call_result r = call(fn, row.from);
                if (r.result == 0 || r.len != row.count * 4 || !std::equal(row.to, row.to + row.count, r.out))
                    wrong.fetch_add(1, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(work);
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
