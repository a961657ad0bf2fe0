// The tally of transliterated characters that the converter's --verbose
// reports: what it counts, that taking it starts it again, that it follows
// the state, and the control request that gives it through the module.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "generic_iconv/iconv_common.h"
#include "tests/support/module_loader.h"
#include "tests/translit/translit_engine.h"

namespace {

using translit_test::ucs4le_of;

// Converts the whole text in one call, then takes the tally from the same thread, since each
// thread keeps its own. Whatever earlier calls on the state left untaken is included in the number
// returned.
size_t convert_and_take(test::state &st, const std::u32string &text)
{
    // Four times the input's 4 bytes a character, plus 16, so that substitutes and escapes longer
    // than their source still fit.
    const test::outcome o = test::convert(st.get(), ucs4le_of(text), 16 * text.size() + 16);
    EXPECT_FALSE(o.failed());
    return _generic_iconv_take_transliterated(st.get());
}

TEST(TranslitTally, CountsTheCharactersTransliterated)
{
    struct tally_case {
        const char *what;
        uint32_t flags;
        std::u32string text;
        size_t transliterated;
    };
    // In the first case é, ŋ and 发 are substituted, 中 and a convert as they are and 가 has no
    // substitute, which gives 3. A character is counted once however many values its substitute
    // has, even none.
    const tally_case cases[] = {
        {"substitutes, not what converts or has none", NONID_TRANSLIT, U"é中가ŋa发", 3},
        {"a substitute of nothing counts", NONID_TRANSLIT, U"e\u0301\u200B", 2},
        {"a substitute that is \"?\" counts", NONID_TRANSLIT, U"¿?", 1},
        {"without transliteration", 0, U"é发", 0},
        {"dropping comes first", NONID_TRANSLIT | NONID_DROP, U"é发", 0},
        {"escapes come first", NONID_TRANSLIT | NONID_TO_HEX, U"é发", 0},
    };
    for (const tally_case &c : cases) {
        // A new state for each case, so no count carries over from the one before.
        test::state st(&ucs4le_desc, &big5_desc, c.flags);
        ASSERT_TRUE(st.opened());
        EXPECT_EQ(convert_and_take(st, c.text), c.transliterated) << c.what;
    }
}

TEST(TranslitTally, TakingStartsItAgainAndCallsAddUp)
{
    test::state st(&ucs4le_desc, &big5_desc, NONID_TRANSLIT);
    EXPECT_EQ(convert_and_take(st, U"é"), 1u);
    EXPECT_EQ(_generic_iconv_take_transliterated(st.get()), 0u) << "taken already";
    // Neither call is followed by a take, so 2 and 1 add up to 3.
    test::convert(st.get(), ucs4le_of(U"éé"), 64);
    test::convert(st.get(), ucs4le_of(U"ü"), 64);
    EXPECT_EQ(_generic_iconv_take_transliterated(st.get()), 3u) << "two calls since the last take";
}

// One tally a thread, for the state that last transliterated in it.
TEST(TranslitTally, BelongsToTheStateThatLastTransliteratedInTheThread)
{
    // Both states are open at once and used in the same thread, so they compete for its one tally.
    test::state a(&ucs4le_desc, &big5_desc, NONID_TRANSLIT);
    test::state b(&ucs4le_desc, &big5_desc, NONID_TRANSLIT);
    test::convert(a.get(), ucs4le_of(U"éé"), 64);
    EXPECT_EQ(_generic_iconv_take_transliterated(b.get()), 0u) << "b transliterated nothing";
    // This replaces a's untaken count of 2, which is then lost rather than kept for a later take.
    test::convert(b.get(), ucs4le_of(U"é"), 64);
    EXPECT_EQ(_generic_iconv_take_transliterated(a.get()), 0u) << "a's count was given up to b's";
    EXPECT_EQ(_generic_iconv_take_transliterated(b.get()), 1u);

    // Starts at a value no take here returns, so the 0 below must come from the thread.
    size_t in_thread = 99;
    std::thread other([&] { in_thread = _generic_iconv_take_transliterated(a.get()); });
    // May run before, during or after the other thread's take: that take gives 0 in any order and
    // leaves this thread's count of 1 in place.
    test::convert(a.get(), ucs4le_of(U"é"), 64);
    // in_thread may be read only after the join, as the thread writes it by reference.
    other.join();
    EXPECT_EQ(in_thread, 0u) << "another thread's tally";
    EXPECT_EQ(_generic_iconv_take_transliterated(a.get()), 1u);
}

// The module's control request, as big5conv asks it after each call.
TEST(TranslitTally, TheModuleGivesItThroughAControlRequest)
{
    const test::module m(GI_TEST_TRANSLIT_MODULE);
    void *cd = m.open_attr(NONID_TRANSLIT, nullptr);
    ASSERT_NE(cd, GI_ICV_FAILED_HANDLE);
    // Five are substituted: 发, 现, 错, 误 and ⋯. 了 converts as it is, and 가 has no substitute but
    // does not make the call fail.
    EXPECT_FALSE(test::icv_convert(m, cd, ucs4le_of(U"发现了错误⋯가"), 64).failed());
    int n = -1;
    EXPECT_EQ(m.ctl(cd, GI_CTL_TAKE_TRANSLITERATED, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(m.ctl(cd, GI_CTL_TAKE_TRANSLITERATED, &n), 0);
    EXPECT_EQ(n, 0);
    // Leaves a count of 1 untaken at the close, which a state opened next must not inherit.
    test::icv_convert(m, cd, ucs4le_of(U"é"), 64);
    m.close(cd);
    // A state opened where the closed one was starts at 0.
    void *again = m.open_attr(NONID_TRANSLIT, nullptr);
    ASSERT_NE(again, GI_ICV_FAILED_HANDLE);
    EXPECT_EQ(m.ctl(again, GI_CTL_TAKE_TRANSLITERATED, &n), 0);
    EXPECT_EQ(n, 0);
    m.close(again);
}

} // namespace
