// What transliteration writes, kind by kind, through the engine with
// NONID_TRANSLIT: each case is a text Big5 lacks in part, and the text whose
// Big5 bytes it must give.

#include <gtest/gtest.h>

#include <string>

#include "tests/translit/translit_engine.h"

namespace {

using translit_test::big5_of;
using translit_test::convert;

// A table-driven check of transliteration: every test hands rows of input and expected text to one
// helper, which converts the input with substitution on and the expected text with it off, then
// compares the Big5 bytes. The expected side therefore has to consist of characters Big5 has, or
// the row fails while its expectation is being built.
struct text_case {
    const char *what;
    std::u32string in;
    std::u32string out;
};

// Checks are EXPECT, not ASSERT, so one bad row doesn't hide the rows after it; the label is what
// tells them apart in the output.
void expect_cases(std::initializer_list<text_case> cases)
{
    for (const text_case &c : cases) {
        const test::outcome o = convert(c.in, NONID_TRANSLIT);
        EXPECT_EQ(o.out, big5_of(c.out)) << c.what;
        // The output area holds 16 bytes per input character, enough for the longest table row (8
        // values of two bytes), so input left over does not come from lack of room.
        EXPECT_EQ(o.in_left, 0u) << c.what;
        // Keeps a row from passing without testing anything: text that Big5 has in full would give
        // 0.
        EXPECT_NE(o.result, 0u) << c.what << ": something was substituted";
    }
}

// Simplified characters Big5 lacks become their traditional forms; those
// Big5 has (体, 网, 据) stay as written.
TEST(TranslitCases, SimplifiedToTraditional)
{
    // U+F900 has to stay an escape: Unicode normalisation turns it into U+8C48, which Big5 has,
    // and the row would then substitute nothing.
    expect_cases({
        {"common words", U"这个国家", U"這個國家"},
        {"software terms", U"软件设置错误", U"軟件設置錯誤"},
        {"time and language", U"语言时间", U"語言時間"},
        {"a character of both sets stays", U"简体", U"簡体"},
        {"着 to 著", U"着", U"著"},
        {"radicals in a character", U"鸡鱼鸟马", U"雞魚鳥馬"},
        {"Extension A", U"\u3437", U"傌"},
        {"a compatibility ideograph", U"\uF900", U"豈"},
        {"a CJK radical", U"\u2EE9", U"黃"},
    });
}

// Where a simplified character has several traditional forms, CLDR's
// Simplified-Traditional transform chooses; among semantic variants, the
// most frequent.
TEST(TranslitCases, OneToManyChoices)
{
    // Lookup takes one code point without its neighbours, so each key has a single answer: 发 gives
    // 發 even in a word for hair.
    expect_cases({
        {"发: 發 (send), not 髮 (hair)", U"发", U"發"},
        {"当: 當, not 噹", U"当", U"當"},
        {"钟: 鐘, not 鍾", U"钟", U"鐘"},
        {"冲: 衝, not 沖", U"冲", U"衝"},
        {"历: 歷, not 曆", U"历", U"歷"},
        {"汇: 匯, not 彙", U"汇", U"匯"},
        {"获: 獲, not 穫", U"获", U"獲"},
        {"须: 須, not 鬚", U"须", U"須"},
        {"尽: 盡, not 儘", U"尽", U"盡"},
        {"闲: 閒, not 閑", U"闲", U"閒"},
        {"脏: 臟, as CLDR 41 has it", U"脏", U"臟"},
        {"汚: 汙, more frequent than 洿", U"汚", U"汙"},
        {"鉄: 鐵, more frequent than 銕", U"鉄", U"鐵"},
    });
}

TEST(TranslitCases, LatinLetters)
{
    // Output may be longer than input: the 8 characters of "Café Ærø" become 9, as Æ gives two
    // letters.
    expect_cases({
        {"accents dropped", U"Café Ærø", U"Cafe AEro"},
        {"stroke", U"Łódź", U"Lodz"},
        {"eng and open e (CLDR)", U"Ŋŋɛ", U"Nne"},
        {"script g and small capitals (CLDR)", U"ɡᴀɪ", U"gAI"},
        {"sharp s and thorn", U"ßþ", U"ssth"},
        {"a ligature and a digraph", U"ﬁǅ", U"fiDz"},
        {"okina and apostrophe stay ASCII within words", U"Hawaiʻi ʼs", U"Hawai'i 's"},
        {"a decomposed accent is dropped", U"e\u0301", U"e"},
        {"ghe with stroke to ghe, as Big5 has it: small", U"Ғ", U"г"},
    });
}

// A Big5 character where one fits, else ASCII.
TEST(TranslitCases, Punctuation)
{
    // A precomposed negation puts "!" before its sign, but U+0338 is converted by itself after "="
    // has been written, so its slash follows.
    expect_cases({
        {"midline ellipsis to the ellipsis at A14B", U"等等⋯", U"等等…"},
        {"horizontal bar to the em dash", U"―", U"—"},
        {"katakana middle dot to the interpunct at A145", U"マイク・", U"マイク\u2022"},
        {"dot operator and ratio", U"a⋅b∶c", U"a·b：c"},
        {"hyphen and minus", U"‐−", U"--"},
        {"guillemets and low quotes", U"«„‚»", U"<<\",>>"},
        {"inverted marks", U"¡¿", U"!?"},
        {"double exclamation", U"‼", U"!!"},
        {"negated relations", U"≮≯↚", U"!<!>!←"},
        {"overlay marks that negate", U"=\u0338", U"=/"},
        {"a control picture", U"␛", U"ESC"},
        {"currency", U"€₩₹", U"EURKRWINR"},
        {"invisible characters", U"a\u200Bb\u00ADc", U"abc"},
    });
}

TEST(TranslitCases, EnclosedForms)
{
    // No separator is added between neighbours: ⑪ and ㉑ run together as 1121. The lone U+20DD
    // writes no bytes yet still counts as a substitution, so the nonzero result holds.
    expect_cases({
        {"circled numbers beyond Big5's ten", U"⑪㉑", U"1121"},
        {"circled letters", U"Ⓐⓐ", U"Aa"},
        {"parenthesised letter", U"⒜", U"(a)"},
        {"number with full stop", U"⒒", U"11."},
        {"parenthesised and circled ideographs", U"㈠㊀", U"(一)一"},
        {"squared Latin", U"🄰", U"A"},
        {"enclosing circle alone", U"\u20DD", U""},
    });
}

TEST(TranslitCases, WidthVariants)
{
    expect_cases({
        {"full-width quotes to Big5's quotes", U"＂＇", U"”’"},
        {"full-width square brackets to tortoise shell brackets", U"［］", U"〔〕"},
        {"full-width caret and grave", U"＾｀", U"︿‵"},
        {"full-width broken bar to the full-width vertical line", U"￤", U"｜"},
        {"full-width tilde as other Big5 mappings write it", U"～", U"∼"},
        {"full-width cent sign", U"￠", U"¢"},
        {"half-width katakana", U"ｱｲｳ", U"アイウ"},
        {"half-width punctuation", U"｡｢｣", U"。「」"},
        {"half-width arrows and forms", U"￩￭", U"←■"},
        {"spaces of other widths", U"a\u2002b\u00A0c", U"a b c"},
    });
}

} // namespace
