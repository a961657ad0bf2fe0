// Reading and changing the behaviour of an open conversion.

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/module/module_fixture.h"
#include "tests/support/death.h"

namespace {

// A request made on a conversion opened with `start` flags: the flags
// afterwards and, for reporting requests, the value written.
struct request_case {
    const char *name;
    uint32_t start;
    int request;
    // Get requests start from a value that differs from the expected report, so a request that
    // never writes is noticed.
    int arg;           // value passed (set requests)
    // Compared with the state itself, so a reporting request that alters the flags is caught as
    // well.
    uint32_t flags;    // flags afterwards
    int reported;      // value written (get requests; the arg otherwise)
};

void PrintTo(const request_case &c, std::ostream *os) { *os << c.name; }

class ControlRequest : public ::testing::TestWithParam<request_case> {};

// The argument is copied first, because the parameter is const and the request may write through
// the pointer. The return value must be 0 for all rows.
TEST_P(ControlRequest, ReadsOrChangesTheFlags)
{
    const request_case &c = GetParam();
    test::handle h(c.start);
    int arg = c.arg;
    EXPECT_EQ(h.ctl(c.request, &arg), 0);
    EXPECT_EQ(arg, c.reported);
    EXPECT_EQ(h.state()->flags, c.flags);
}

// Discard covers two bits, 0x0100 and 0x0800: either one alone reports 1, setting turns on both
// (0x0002 becomes 0x0902), and clearing removes both (0x4B02 becomes 0x4202). Translit is the
// single bit 0x4000, so clearing it turns 0x7FFF into 0x3FFF. A set request takes any nonzero
// argument as on and leaves the argument as it was. The flags word is stored and reported whole,
// unknown bits included.
INSTANTIATE_TEST_SUITE_P(
    Requests, ControlRequest,
    ::testing::Values(
        request_case{"get_flags_fresh", 0, CTL_GET_FLAGS, -7, 0, 0},
        request_case{"get_flags_with_unknown_bits", 0x80000013u, CTL_GET_FLAGS, 0, 0x80000013u,
                     static_cast<int>(0x80000013u)},
        request_case{"get_discard_none", 0x4000, CTL_GET_DISCARD, 9, 0x4000, 0},
        request_case{"get_discard_illegal_only", 0x0100, CTL_GET_DISCARD, 9, 0x0100, 1},
        request_case{"get_discard_unmappable_only", 0x0800, CTL_GET_DISCARD, 9, 0x0800, 1},
        request_case{"get_translit_set", 0x4000, CTL_GET_TRANSLIT, 9, 0x4000, 1},
        request_case{"get_translit_clear", 0x0800, CTL_GET_TRANSLIT, 9, 0x0800, 0},
        request_case{"set_flags_replaces_the_word", 0x4000, CTL_SET_FLAGS, 0x0013, 0x0013, 0x0013},
        request_case{"set_discard_any_nonzero", 0x0002, CTL_SET_DISCARD, 5, 0x0902, 5},
        request_case{"clear_discard_keeps_other_bits", 0x4B02, CTL_SET_DISCARD, 0, 0x4202, 0},
        request_case{"set_translit", 0x0100, CTL_SET_TRANSLIT, -1, 0x4100, -1},
        request_case{"clear_translit_keeps_other_bits", 0x7FFF, CTL_SET_TRANSLIT, 0, 0x3FFF, 0},
        request_case{"get_module_info", 0, CTL_GET_MODULE_INFO, 9, 0, 0}),
    [](const ::testing::TestParamInfo<request_case> &p) { return std::string(p.param.name); });

TEST(ControlRequests, UnknownCodesAreRefusedAndTouchNothing)
{
    test::handle h(0x1234);
    for (int code : {0, 8, 9, 100, -1, -7, static_cast<int>(0x80000001u)}) {
        int arg = 77;
        // Cleared for each code, so ENOTSUP must come from this call and not from the one before.
        errno = 0;
        EXPECT_EQ(h.ctl(code, &arg), -1) << code;
        EXPECT_EQ(errno, ENOTSUP) << code;
        EXPECT_EQ(arg, 77) << code;
        EXPECT_EQ(h.state()->flags, 0x1234u) << code;
    }
}

// The project's own request answers whether the state has a transliteration
// module to call, whatever the flags, and changes nothing.
TEST(ControlRequests, TranslitLoadedTellsWhetherTheStateCanTransliterate)
{
    const test::module absent(GI_TEST_MODULE_ABSENT_SYMBOL);
    struct loaded_case {
        const char *what;
        const test::module &m;
        uint32_t flags;
        int loaded;
    };
    const loaded_case cases[] = {
        {"module loaded, flag clear", test::scripted_module(), 0, 1},
        {"module loaded, flag set", test::scripted_module(), NONID_TRANSLIT, 1},
        {"library without the function", absent, NONID_TRANSLIT, 0},
    };
    for (const loaded_case &c : cases) {
        SCOPED_TRACE(c.what);
        test::handle h(c.flags, c.m);
        int arg = 9;
        EXPECT_EQ(h.ctl(GI_CTL_GET_TRANSLIT_LOADED, &arg), 0);
        EXPECT_EQ(arg, c.loaded);
        EXPECT_EQ(h.state()->flags, c.flags);
    }
}

// All three conversions use one handle and the same character, so any difference in output comes
// from the request made between them.
TEST(ControlRequests, AChangeGovernsTheNextCall)
{
    test::handle h;
    const test::bytes e_acute = test::ucs4le({0xE9});
    EXPECT_EQ(h.convert(e_acute).out, "?");
    int on = 1;
    ASSERT_EQ(h.ctl(CTL_SET_DISCARD, &on), 0);
    // Discarding removes the character from the output but still counts its four input bytes.
    test::call_result dropped = h.convert(e_acute);
    EXPECT_EQ(dropped.out, "");
    EXPECT_EQ(dropped.result, 4u);
    int hex = NONID_TO_HEX;
    // This replaces the whole word and so clears the discard bits. Had they stayed, dropping would
    // win over the escape and the output would be empty.
    ASSERT_EQ(h.ctl(CTL_SET_FLAGS, &hex), 0);
    EXPECT_EQ(h.convert(e_acute).out, "NI--E9NI--00NI--00NI--00");
}

// Each EXPECT_DEATH statement runs in a child process, so the handle stays usable in the parent
// for the next check.
TEST(ControlRequestsDeathTest, NullHandleOrArgumentStops)
{
    const test::module &m = test::scripted_module();
    test::handle h;
    int arg = 0;
    const std::string expected = test::assertion_failed("cd != NULL && arg != NULL");
    EXPECT_DEATH(m.ctl(nullptr, CTL_GET_FLAGS, &arg), expected);
    EXPECT_DEATH(m.ctl(h.get(), CTL_GET_FLAGS, nullptr), expected);
    // Code 0 with a valid argument is refused with -1, so stopping here shows that the pointers
    // are tested first.
    EXPECT_DEATH(m.ctl(h.get(), 0, nullptr), expected) << "checked before the request code";
}

} // namespace
