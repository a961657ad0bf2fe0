// Transliteration through a scripted module: when the engine asks it, how it
// converts the substitute, and every way that falls back to "?".

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "tests/module/module_fixture.h"

namespace {

using test::ucs4le;

constexpr uint32_t E_ACUTE = 0xE9;

// The scripted transliteration module, as the engine loaded it.
class Transliteration : public ::testing::Test {
protected:
    // dlopen of a library that is already loaded returns that same copy, so the functions found
    // here work on the very variables that transliterate reads when the engine calls it.
    void SetUp() override
    {
        lib_ = dlopen(GI_TEST_TRANSLIT_SCRIPT, RTLD_NOW);
        ASSERT_NE(lib_, nullptr);
        set_ = reinterpret_cast<decltype(set_)>(dlsym(lib_, "translit_script_set"));
        calls_ = reinterpret_cast<decltype(calls_)>(dlsym(lib_, "translit_script_calls"));
        last_input_ = reinterpret_cast<decltype(last_input_)>(dlsym(lib_, "translit_script_last_input"));
        ASSERT_TRUE(set_ && calls_ && last_input_);
    }
    void TearDown() override { dlclose(lib_); }

    // len is the length in bytes that the module will report, passed apart from values so that the
    // two can disagree. Each call also sets the module's call count back to zero, so calls()
    // counts from the latest script().
    void script(int result, size_t len, std::vector<uint32_t> values = {})
    {
        set_(result, len, values.data(), values.size());
    }
    int calls() const { return calls_(); }
    uint32_t last_input() const { return last_input_(); }

private:
    void *lib_ = nullptr;
    void (*set_)(int, size_t, const uint32_t *, size_t) = nullptr;
    int (*calls_)() = nullptr;
    uint32_t (*last_input_)() = nullptr;
};

struct substitute_case {
    const char *name;
    int result;
    size_t len;
    std::vector<uint32_t> values;
    std::string out;
    // With a second call, the first asks for the input character and the next for the substitute
    // value that Big5 lacks. Those rows use E_ACUTE as that value, so last_input() is E_ACUTE in
    // every row.
    int calls = 1; // a value the target lacks is asked for once more
};

TEST_F(Transliteration, WritesTheSubstituteOrFallsBackToTheReplacement)
{
    // Lengths are in bytes, four to a value: 8 covers two values, 5 and 3 end inside one, and 36
    // would be nine values where eight is the limit. The huge length is a multiple of four, so
    // only the upper bound can refuse it.
    const substitute_case cases[] = {
        {"one_value", 1, 4, {'e'}, "e"},
        {"two_values", 1, 8, {'a', 'e'}, "ae"},
        {"any_nonzero_result", -5, 4, {'e'}, "e"},
        {"hanzi", 1, 4, {0x4E00}, "\xA4\x40"},
        {"eight_values", 1, 32, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefgh"},
        {"empty_substitute_writes_nothing", 1, 0, {}, ""},
        {"no_substitute", 0, 4, {'e'}, "?"},
        {"a_value_without_big5", 1, 8, {'a', E_ACUTE}, "?", 2},
        {"a_value_whose_own_substitute_lacks_big5_is_not_asked_again", 1, 4, {E_ACUTE}, "?", 2},
        {"length_not_whole_values", 1, 5, {'a', 'b'}, "?"},
        {"length_of_three_bytes", 1, 3, {'a'}, "?"},
        {"length_beyond_eight_values", 1, 36, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "?"},
        {"huge_length", 1, static_cast<size_t>(-4), {'a'}, "?"},
    };
    for (const substitute_case &c : cases) {
        script(c.result, c.len, c.values);
        test::handle h(NONID_TRANSLIT);
        test::call_result r = h.convert(ucs4le({E_ACUTE}), 64);
        EXPECT_EQ(r.out, c.out) << c.name;
        // The count follows the four input bytes, not the output: "ae", "abcdefgh" and the empty
        // substitute all expect 4.
        EXPECT_EQ(r.result, 4u) << c.name << ": counted as non-identical";
        EXPECT_EQ(r.consumed, 4u) << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
        EXPECT_EQ(last_input(), E_ACUTE) << c.name;
    }
}

TEST_F(Transliteration, DropAndHexWinAndTheModuleIsNotAsked)
{
    script(1, 4, {'e'});
    for (uint32_t flags : {NONID_TRANSLIT | NONID_DROP, NONID_TRANSLIT | NONID_TO_HEX}) {
        test::handle h(flags);
        test::call_result r = h.convert(ucs4le({E_ACUTE}));
        // Hex output escapes each byte of the UCS-4LE input in order, so U+00E9 gives E9 and then
        // three 00 escapes.
        EXPECT_EQ(r.out, flags & NONID_DROP ? "" : "NI--E9NI--00NI--00NI--00");
        EXPECT_EQ(r.result, 4u);
    }
    EXPECT_EQ(calls(), 0);
}

TEST_F(Transliteration, IsNeverAskedForIllegalOrConvertibleCharacters)
{
    script(1, 4, {'e'});
    test::handle h(NONID_TRANSLIT | ILSEQ_DROP);
    // ILSEQ_DROP removes the surrogate 0xD800, and the other two characters exist in Big5, so
    // nothing is left to transliterate.
    test::call_result r = h.convert(ucs4le({0xD800, 'A', 0x4E00}));
    EXPECT_EQ(r.out, "A\xA4\x40");
    EXPECT_EQ(calls(), 0);
    // Without ILSEQ_DROP the same surrogate stops the conversion with EILSEQ.
    test::handle plain(NONID_TRANSLIT);
    EXPECT_EQ(plain.convert(ucs4le({0xD800})).error, EILSEQ);
    EXPECT_EQ(calls(), 0);
}

TEST_F(Transliteration, WithoutTheFlagTheModuleIsNotAsked)
{
    script(1, 4, {'e'});
    test::handle h;
    EXPECT_EQ(h.convert(ucs4le({E_ACUTE})).out, "?");
    EXPECT_EQ(calls(), 0);
}

TEST_F(Transliteration, ASubstituteThatDoesNotFitIsRetriedWhole)
{
    script(1, 8, {'a', 'e'});
    test::handle h(NONID_TRANSLIT);
    // One byte would hold the "a" of "ae", yet nothing may be written or consumed, so that the
    // caller can pass the same character again with more room.
    test::call_result r = h.convert(ucs4le({E_ACUTE}), 1);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.error, E2BIG);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.consumed, 0u);
    r = h.convert(ucs4le({E_ACUTE}), 2);
    EXPECT_EQ(r.out, "ae");
    EXPECT_EQ(r.result, 4u);
    EXPECT_EQ(calls(), 2) << "transliterated again from the start";
}

TEST_F(Transliteration, SwitchedOnByAControlRequest)
{
    script(1, 4, {'e'});
    test::handle h;
    int on = 1;
    ASSERT_EQ(h.ctl(CTL_SET_TRANSLIT, &on), 0);
    EXPECT_EQ(h.convert(ucs4le({E_ACUTE})).out, "e");
}

} // namespace
