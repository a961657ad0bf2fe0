// Opening and closing a state: each side's private state, the
// transliteration module, failures of init_udata, and the preconditions.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "encodings/UCS-4.h"
#include "generic_iconv/gi_alloc.h"
#include "tests/engine/recording_encoding.h"
#include "tests/support/death.h"
#include "tests/support/module_loader.h"

namespace {

using test::events;
using log_t = std::vector<std::string>;

// Opens and closes hand-filled states, so that the fields can be inspected between the two calls.
// A test zeroes a conv_state, sets both encodings, calls _generic_iconv_open, which gives 1 or 0
// with errno, and then _generic_iconv_close. The module is loaded for the whole process, so a
// state left open would disturb a later check that it is gone. The recording encodings add a
// shared log and a failure switch, which a test has to clear and put back itself.
bool translit_module_loaded() { return test::library_loaded(GI_TEST_TRANSLIT_STUB); }

TEST(Open, CreatesTheSourceStateAndLoadsTheTransliterationModule)
{
    conv_state st{};
    st.from_enc = &ucs4le_desc;
    st.to_enc = &ucs4le_desc;
    ASSERT_EQ(_generic_iconv_open(&st), 1);
    EXPECT_NE(st.from_enc_udata, nullptr);
    EXPECT_NE(st.to_enc_udata, nullptr);
    EXPECT_NE(st.translit_lib, nullptr);
    // Compared while the state is open, because the library handle is no longer valid after the
    // close.
    EXPECT_EQ(st.translit_fn, reinterpret_cast<translit_fn_t>(dlsym(st.translit_lib, "transliterate")));
    EXPECT_TRUE(translit_module_loaded());
    _generic_iconv_close(&st);
    EXPECT_EQ(st.from_enc_udata, nullptr);
    EXPECT_EQ(st.to_enc_udata, nullptr);
    EXPECT_FALSE(translit_module_loaded()) << "the close releases the module";
}

TEST(Open, AFailingSourceInitSkipsTheTargetButStillLoadsTheModule)
{
    conv_state st{};
    st.from_enc = &test::recording_src;
    st.to_enc = &test::recording_dst;
    // The log is shared by the whole process, so it is emptied to hold the entries of this open
    // alone.
    events().clear();
    test::init_fails = true;
    errno = 0;
    int r = _generic_iconv_open(&st);
    // Put back before any check, since the switch would make every later recording init fail too.
    test::init_fails = false;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(events(), (log_t{"init-src"}));
    EXPECT_NE(st.translit_lib, nullptr);
    // A failed open still needs its close: the module was loaded although the result was 0.
    _generic_iconv_close(&st);
    EXPECT_FALSE(translit_module_loaded());
}

TEST(Open, AFailedAllocationOfTheByteOrderStateIsOutOfMemory)
{
    conv_state st{};
    st.from_enc = &ucs4le_desc;
    st.to_enc = &ucs4le_desc;
    gi_fault_fail_allocation(1);
    errno = 0;
    EXPECT_EQ(_generic_iconv_open(&st), 0);
    // Disarmed straight after the open, so that the fault cannot reach the allocations of the
    // checks or of later tests.
    gi_fault_fail_allocation(0);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(st.from_enc_udata, nullptr);
    EXPECT_EQ(st.to_enc_udata, nullptr) << "the target side is not created after a failure";
    _generic_iconv_close(&st);
}

TEST(Close, OfAStateWithoutPrivateStatesFreesNothing)
{
    // Both private pointers and the module handle are null here, and the close has to accept that.
    conv_state st{};
    st.from_enc = &ucs4le_desc;
    st.to_enc = &ucs4le_desc;
    _generic_iconv_close(&st);
    EXPECT_EQ(st.from_enc_udata, nullptr);
}

TEST(OpenDeathTest, BrokenStatesStopOnTheirAssertion)
{
    // This encoding has neither wide-character slot, which is what the two cases with a single
    // flag rely on. The case with both flags also lacks the slots, yet it expects the text about
    // the flags, so that assertion has to come first.
    static const encoding_desc no_wide = ucs4le_desc;
    struct {
        void (*prepare)(conv_state &);
        const char *text;
    } cases[] = {
        {[](conv_state &st) { st.from_enc_udata = &st; },
         "st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL"},
        {[](conv_state &st) { st.to_enc_udata = &st; },
         "st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL"},
        {[](conv_state &st) { st.from_wchar = st.to_wchar = 1; }, "!st->from_wchar || !st->to_wchar"},
        {[](conv_state &st) { st.from_wchar = 1; }, "st->from_wchar? (NULL != st->from_enc->read_wchar): 1"},
        {[](conv_state &st) { st.to_wchar = 1; }, "st->to_wchar? (NULL != st->to_enc->output_wchar): 1"},
    };
    for (const auto &c : cases) {
        conv_state st{};
        st.from_enc = &no_wide;
        st.to_enc = &no_wide;
        c.prepare(st);
        // The open runs in a child process, so its abort leaves the test running and the remaining
        // cases are still tried.
        EXPECT_DEATH(_generic_iconv_open(&st), test::assertion_failed(c.text));
    }
    EXPECT_DEATH(_generic_iconv_open(nullptr),
                 test::assertion_failed("st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL"));
}

} // namespace
