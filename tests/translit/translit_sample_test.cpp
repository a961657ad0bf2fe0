// The bundled Simplified Chinese sample, transliterated to traditional Big5:
// exactly the committed bytes, and not one character left as "?". After a
// change to the table, look at the new output before committing it:
//   big5conv -f UTF-8 --unmappable=translit samples/sample-zh-CN.utf8.txt > samples/sample-zh-CN.big5.txt
// (with a converter that loads the build tree's transliteration module).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/translit/translit_engine.h"

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(TranslitSample, SimplifiedChineseBecomesTheCommittedTraditionalBig5)
{
    const std::string utf8 = read_file(GI_TEST_SOURCE_DIR "/samples/sample-zh-CN.utf8.txt");
    const std::string expected = read_file(GI_TEST_SOURCE_DIR "/samples/sample-zh-CN.big5.txt");
    const std::u32string text = translit_test::utf32_of(utf8);
    ASSERT_GT(text.size(), 300u);

    const test::outcome plain = translit_test::convert(text, 0);
    const test::outcome o = translit_test::convert(text, NONID_TRANSLIT);
    EXPECT_EQ(o.in_left, 0u);
    EXPECT_EQ(o.result, plain.result) << "as many characters substituted as Big5 lacks";
    EXPECT_GT(plain.result, 4u * 100) << "the sample has over a hundred characters Big5 lacks";
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '?'), std::count(utf8.begin(), utf8.end(), '?'))
        << "a character was written as \"?\"";
    EXPECT_EQ(std::string(o.out.begin(), o.out.end()), expected);
}

} // namespace
