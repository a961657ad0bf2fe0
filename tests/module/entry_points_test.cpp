// Opening, driving and closing a conversion through the loaded module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "tests/module/module_fixture.h"

namespace {

using test::ucs4le;

// Opens conversions from UCS-4LE to Big5 through the loaded module's entry points, reads the state
// record behind the handle, converts short texts and checks the errors for null handles and failed
// allocations. Most tests share one module that stays loaded for the whole program, so each must
// close its handles: later checks that the transliteration library is gone depend on it.
TEST(ModuleOpen, PairsUcs4leWithBig5AndStartsWithNoFlags)
{
    const test::module &m = test::scripted_module();
    test::handle h;
    ASSERT_NE(h.get(), GI_ICV_FAILED_HANDLE);
    conv_state *st = h.state();
    EXPECT_EQ(st->flags, 0u);
    // Compared by address: the state must point at the descriptors this very library exports.
    EXPECT_EQ(st->from_enc, dlsym(m.lib, "ucs4le_desc"));
    EXPECT_EQ(st->to_enc, dlsym(m.lib, "big5_desc"));
    EXPECT_NE(st->from_enc_udata, nullptr);
    EXPECT_EQ(st->to_enc_udata, nullptr) << "Big5 keeps no private state";
    EXPECT_NE(st->translit_fn, nullptr);
    EXPECT_EQ(st->module_info, 0);
}

TEST(ModuleOpen, WithAttributesStoresTheWholeFlagsWord)
{
    for (uint32_t flags : {0x0u, 0x4000u, 0x0013u, 0x80000000u, 0xFFFFFFFFu}) {
        // Values with the top bit set, such as 0x80000000, pass through int as negatives and must
        // come back bit for bit.
        void *cd = test::scripted_module().open_attr(static_cast<int>(flags), nullptr);
        ASSERT_NE(cd, GI_ICV_FAILED_HANDLE);
        EXPECT_EQ(static_cast<conv_state *>(cd)->flags, flags);
        test::scripted_module().close(cd);
    }
}

TEST(ModuleConvert, TextToBig5)
{
    test::handle h;
    // Exactly enough room: one byte for 'A' and two for 0x4E00, from two characters of four bytes
    // each.
    test::call_result r = h.convert(ucs4le({'A', 0x4E00}), 3);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.out, "A\xA4\x40");
    EXPECT_EQ(r.consumed, 8u);
}

TEST(ModuleConvert, StopsBeforeACharacterThatDoesNotFit)
{
    test::handle h;
    // After 'A' one byte of room is left, too little for the two-byte code, so only the first four
    // input bytes count as consumed.
    test::call_result r = h.convert(ucs4le({'A', 0x4E00}), 2);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.error, E2BIG);
    EXPECT_EQ(r.out, "A");
    EXPECT_EQ(r.consumed, 4u);
    // The same handle carries on with the unconsumed character, so E2BIG must leave it usable.
    test::call_result rest = h.convert(ucs4le({0x4E00}), 2);
    EXPECT_EQ(rest.result, 0u);
    EXPECT_EQ(rest.out, "\xA4\x40");
}

TEST(ModuleConvert, NullHandleIsBadHandle)
{
    const test::module &m = test::scripted_module();
    const char *in = "A\0\0\0";
    size_t il = 4;
    char buf[4];
    char *out = buf;
    size_t ol = 4;
    errno = 0;
    EXPECT_EQ(m.iconv(nullptr, &in, &il, &out, &ol), static_cast<size_t>(-1));
    EXPECT_EQ(errno, EBADF);
}

TEST(ModuleClose, NullHandleIsBadHandle)
{
    errno = 0;
    test::scripted_module().close(nullptr);
    EXPECT_EQ(errno, EBADF);
}

// The scripted transliteration module stays loaded while the test holds it;
// these checks drop every handle of their own first.
bool translit_module_loaded() { return test::library_loaded(GI_TEST_TRANSLIT_SCRIPT); }

TEST(ModuleOpen, FailedAllocationsAreOutOfMemoryAndReleaseEverything)
{
    const test::module &m = test::scripted_module();
    ASSERT_NE(m.fail_allocation, nullptr);
    // A library already loaded here would make the release checks below meaningless.
    ASSERT_FALSE(translit_module_loaded());
    // First the state record, then the UCS-4 byte-order state.
    for (unsigned long nth : {1ul, 2ul}) {
        m.fail_allocation(nth);
        errno = 0;
        void *cd = m.open();
        // Ends the forced failure before the checks; it must leave errno alone, which is read
        // afterwards.
        m.fail_allocation(0);
        EXPECT_EQ(cd, GI_ICV_FAILED_HANDLE) << nth;
        EXPECT_EQ(errno, ENOMEM) << nth;
        EXPECT_FALSE(translit_module_loaded()) << "the failed open released the module, allocation " << nth;
        m.fail_allocation(nth);
        cd = m.open_attr(0x4000, nullptr);
        m.fail_allocation(0);
        EXPECT_EQ(cd, GI_ICV_FAILED_HANDLE);
    }
}

TEST(ModuleOpen, EveryOpenIsBalancedByItsClose)
{
    const test::module &m = test::scripted_module();
    for (int i = 0; i < 1000; ++i) {
        void *cd = m.open();
        ASSERT_NE(cd, GI_ICV_FAILED_HANDLE);
        m.close(cd);
    }
    // The loader counts references, so a single open left unbalanced would keep the library
    // loaded.
    EXPECT_FALSE(translit_module_loaded());
}

TEST(ModuleOpen, WithoutTheTransliterateSymbolStillConverts)
{
    test::module m(GI_TEST_MODULE_ABSENT_SYMBOL);
    // Declared after m, so it is destroyed first and closes through a module that still exists.
    test::handle h(NONID_TRANSLIT, m);
    ASSERT_NE(h.get(), GI_ICV_FAILED_HANDLE);
    EXPECT_NE(h.state()->translit_lib, nullptr);
    EXPECT_EQ(h.state()->translit_fn, nullptr);
    test::call_result r = h.convert(ucs4le({0xE9}));
    EXPECT_EQ(r.out, "?");
    EXPECT_EQ(r.result, 4u);
}

} // namespace
