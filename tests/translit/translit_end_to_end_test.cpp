// UCS-4LE to Big5 through a copy of the engine that loads the built module,
// with NONID_TRANSLIT: text written with other Big5 mappings' code points
// comes out as the bytes those mappings give it, and a sample of every kind of
// substitute is written in place of the character.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "tests/translit/translit_engine.h"
#include "tests/translit/translit_module.h"

namespace {

using test::bytes;
using translit_test::big5_of;
using translit_test::convert;

std::u32string cps_of(const std::string &ascii) { return {ascii.begin(), ascii.end()}; }

bool big5_has(uint32_t cp) { return convert({static_cast<char32_t>(cp)}, 0).result == 0; }

// Code points that Python's cp950 codec and the C library's BIG5 and CP950
// give a Big5 code of this table, where the table has another code point.
struct variant {
    uint32_t cp;
    uint16_t big5;
};
const variant variants[] = {
    {0x00AF, 0xA1C2}, {0x2027, 0xA145}, {0x2215, 0xA241}, {0x2295, 0xA1F2},
    {0x2299, 0xA1F3}, {0xFE51, 0xA14E}, {0xFE68, 0xA242}, {0xFF5E, 0xA1E3},
    {0xFFE0, 0xA246}, {0xFFE1, 0xA247}, {0xFFE5, 0xA244},
    // The C library's private-use code points for C6A1-C7FC (kana, Cyrillic,
    // circled and parenthesised numbers).
    {0xF6B1, 0xC6A1}, {0xF6B5, 0xC6A5}, {0xF75E, 0xC7B1}, {0xF796, 0xC7E9}, {0xF7A9, 0xC7FC},
};

TEST(TranslitEndToEnd, TextOfOtherBig5MappingsConvertsToTheirBytes)
{
    std::u32string text;
    bytes expected;
    for (const variant &v : variants) {
        text.push_back(v.cp);
        expected.push_back(static_cast<unsigned char>(v.big5 >> 8));
        expected.push_back(static_cast<unsigned char>(v.big5 & 0xFF));
    }
    const test::outcome o = convert(text, NONID_TRANSLIT);
    EXPECT_EQ(o.out, expected);
    EXPECT_EQ(o.result, 4 * text.size()) << "each counts as a non-identical conversion";
    EXPECT_EQ(o.in_left, 0u);
}

struct sample {
    const char *kind;
    uint32_t cp;
    std::u32string substitute;
};

TEST(TranslitEndToEnd, WritesASampleOfEveryKindOfSubstitute)
{
    const sample samples[] = {
        {"variant", 0x2027, {0x2022}},
        {"symbol", 0x20AC, cps_of("EUR")},
        {"symbol", 0x00A9, cps_of("(C)")},
        {"symbol", 0x00DF, cps_of("ss")},
        {"decomposition: accent dropped", 0x00E9, cps_of("e")},
        {"decomposition: ligature", 0xFB01, cps_of("fi")},
        {"decomposition: fraction, its slash made ASCII", 0x00BD, cps_of("1/2")},
        {"decomposition: circled number", 0x246A, cps_of("11")},
        {"decomposition: styled letter", 0x1D400, cps_of("A")},
        {"decomposition: no-break space", 0x00A0, cps_of(" ")},
        {"decomposition: half-width katakana", 0xFF71, {0x30A2}},
        {"compatibility ideograph", 0xF900, {0x8C48}},
        {"decomposition: Kangxi radical", 0x2F00, {0x4E00}},
        {"traditional", 0x8FD9, U"這"},
        {"z-variant", 0x5024, U"值"},
        {"semantic", 0x46E1, U"話"},
        {"latin-ascii", 0x0142, cps_of("l")},
        {"negation", 0x226E, cps_of("!<")},
        {"control picture", 0x241B, cps_of("ESC")},
        {"letter", 0x0492, {0x0433}},
        {"radical", 0x2EE9, U"黃"},
        {"mark", 0x0301, {}},
        {"case", 0x0410, {0x0430}},
        {"box", 0x2554, {0x250C}},
        {"format", 0x200B, {}},
    };
    for (const sample &s : samples) {
        const test::outcome o = convert({static_cast<char32_t>(s.cp)}, NONID_TRANSLIT);
        EXPECT_EQ(o.out, s.substitute.empty() ? bytes{} : big5_of(s.substitute))
            << s.kind << ": U+" << std::hex << s.cp;
        EXPECT_EQ(o.result, 4u) << s.kind;
        EXPECT_EQ(o.in_left, 0u) << s.kind;
    }
}

TEST(TranslitEndToEnd, MixedTextKeepsWhatConvertsAndSubstitutesTheRest)
{
    // "Café – ½ € 中" with a zero-width space before the ideograph.
    const std::u32string text = {'C', 'a', 'f', 0x00E9, ' ', 0x2013, ' ', 0x00BD,
                                 ' ', 0x20AC, ' ', 0x200B, 0x4E2D};
    const test::outcome o = convert(text, NONID_TRANSLIT);
    EXPECT_EQ(o.out, big5_of({'C', 'a', 'f', 'e', ' ', 0x2013, ' ', '1', '/', '2',
                              ' ', 'E', 'U', 'R', ' ', 0x4E2D}));
    EXPECT_EQ(o.result, 4u * 4) << "four characters substituted";
}

TEST(TranslitEndToEnd, WritesTheReplacementWithoutTheFlagOrWithoutASubstitute)
{
    EXPECT_EQ(convert({0x00E9}, 0).out, test::ascii("?"));
    EXPECT_EQ(convert({0x20AC}, 0).out, test::ascii("?"));
    EXPECT_EQ(convert({0xAC00}, NONID_TRANSLIT).out, test::ascii("?")) << "Hangul has no substitute";
}

// Every row of a key Big5 lacks through the engine: the key, transliterated,
// gives the bytes its substitute gives when converted as it is, and the
// substitute converts without a single replacement. (The rows of keys Big5
// has serve CP950, whose front doors test them.)
TEST(TranslitEndToEnd, EveryRowConvertsToTheBytesOfItsSubstituteWithoutAReplacement)
{
    std::u32string keys, substitutes;
    for (const auto &row : translit_test::rows) {
        if (big5_has(row.from)) continue;
        keys.push_back(row.from);
        substitutes.append(std::begin(row.to), std::begin(row.to) + row.count);
    }
    const test::outcome plain = convert(substitutes, 0);
    EXPECT_EQ(plain.result, 0u) << "a substitute has a value that converts only non-identically";
    EXPECT_EQ(plain.in_left, 0u);
    const test::outcome o = convert(keys, NONID_TRANSLIT);
    EXPECT_EQ(o.result, 4 * keys.size()) << "each key counts as a non-identical conversion";
    EXPECT_EQ(o.in_left, 0u);
    EXPECT_TRUE(o.out == plain.out) << "the keys do not convert to the bytes of their substitutes";
    // Row by row, so that a failure names the row.
    if (o.out != plain.out) {
        for (const auto &row : translit_test::rows) {
            if (big5_has(row.from)) continue;
            const std::u32string sub(std::begin(row.to), std::begin(row.to) + row.count);
            ASSERT_EQ(convert({static_cast<char32_t>(row.from)}, NONID_TRANSLIT).out, big5_of(sub))
                << "U+" << std::hex << row.from;
        }
    }
}

} // namespace
