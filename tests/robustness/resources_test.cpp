// Resources: many open, convert and close cycles leave no byte allocated and
// the transliteration module loaded no more than before; every allocation
// that the open makes can fail, and each failure gives ENOMEM and releases
// everything; conversion and reset allocate nothing. The module is loaded
// as a host loads it, in a build that can make its allocations fail.
//
// Allocated bytes are read from the sanitizer's allocator under
// AddressSanitizer or ThreadSanitizer and from the C library's malloc
// otherwise; LeakSanitizer checks the whole run again at exit.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "tests/robustness/random_text.h"
#include "tests/support/module_loader.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GI_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GI_SANITIZER_ALLOCATOR 1
#endif
#ifdef GI_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using robust::bytes;

size_t allocated_bytes()
{
#ifdef GI_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

const test::module &module_under_test()
{
    static test::module m(GI_ROBUST_MODULE);
    return m;
}

bool translit_loaded() { return test::library_loaded(GI_ROBUST_TRANSLIT); }

// Converts text in two calls with little room, then maybe resets; the result
// does not matter here, only what the calls leave behind.
void convert_some(const test::module &m, void *cd, const bytes &text, size_t room, bool reset)
{
    char out[64];
    const char *ip = reinterpret_cast<const char *>(text.data());
    size_t il = text.size();
    for (int i = 0; i < 2 && il > 0; ++i) {
        char *op = out;
        size_t ol = room;
        if (m.iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) && errno == EILSEQ && il >= 4) {
            ip += 4;
            il -= 4;
        }
    }
    if (reset) {
        char *op = out;
        size_t ol = sizeof out;
        m.iconv(cd, nullptr, nullptr, &op, &ol);
    }
}

TEST(Resources, HundredThousandCyclesLeaveNothingBehind)
{
    const test::module &m = module_under_test();
    const bool loaded_before = translit_loaded();
    std::mt19937 rng(7);
    std::vector<bytes> texts;
    for (int i = 0; i < 16; ++i) texts.push_back(robust::random_text(rng, 12));

    // Kept loaded meanwhile, so that each open only counts it up.
    void *own = dlopen(GI_ROBUST_TRANSLIT, RTLD_NOW);
    ASSERT_NE(own, nullptr) << dlerror();
    auto cycle = [&](unsigned i) {
        const uint32_t flags = robust::random_flags(rng);
        if (i % 7 == 0) {
            const bytes &t = texts[i % texts.size()];
            char out[64];
            size_t il = t.size(), ol = 1 + i % 63;
            m.iconvstr(reinterpret_cast<const char *>(t.data()), &il, out, &ol, static_cast<int>(flags));
            return;
        }
        void *cd = i % 2 == 0 ? m.open() : m.open_attr(static_cast<int>(flags), nullptr);
        ASSERT_NE(cd, GI_ICV_FAILED_HANDLE);
        convert_some(m, cd, texts[i % texts.size()], 1 + i % 63, i % 3 == 0);
        m.close(cd);
    };
    for (unsigned i = 0; i < 100; ++i) cycle(i); // the first calls' own allocations
    const size_t before = allocated_bytes();
    for (unsigned i = 0; i < 100000; ++i) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(allocated_bytes(), before) << "bytes still allocated after the cycles";
    dlclose(own);
    EXPECT_EQ(translit_loaded(), loaded_before) << "a state kept the transliteration module loaded";
}

// Runs op with the nth allocation from now failing, for n = 1, 2, ... until
// op no longer fails; returns how many allocations failed.
template <class Op>
unsigned fail_each_allocation(const test::module &m, Op op)
{
    unsigned failures = 0;
    for (unsigned long nth = 1; nth < 100; ++nth) {
        const size_t before = allocated_bytes();
        m.fail_allocation(nth);
        errno = 0;
        const bool failed = op();
        const int err = errno;
        m.fail_allocation(0);
        if (!failed) return failures;
        ++failures;
        EXPECT_EQ(err, ENOMEM) << "allocation " << nth;
        EXPECT_EQ(allocated_bytes(), before) << "allocation " << nth << ": bytes left allocated";
        EXPECT_FALSE(translit_loaded()) << "allocation " << nth << ": the module stayed loaded";
    }
    ADD_FAILURE() << "the operation never succeeded";
    return failures;
}

TEST(Resources, EveryFailedAllocationOfAnOpenIsOutOfMemoryAndReleasesEverything)
{
    const test::module &m = module_under_test();
    ASSERT_NE(m.fail_allocation, nullptr);
    // The loader keeps a little of the first load of a library for good.
    m.close(m.open());
    ASSERT_FALSE(translit_loaded());
    // The state record, then the UCS-4 byte-order state.
    EXPECT_EQ(fail_each_allocation(m, [&] {
                  void *cd = m.open();
                  if (cd == GI_ICV_FAILED_HANDLE) return true;
                  m.close(cd);
                  return false;
              }),
              2u);
    EXPECT_EQ(fail_each_allocation(m, [&] {
                  void *cd = m.open_attr(static_cast<int>(NONID_TRANSLIT | ILSEQ_FROM_HEX), nullptr);
                  if (cd == GI_ICV_FAILED_HANDLE) return true;
                  m.close(cd);
                  return false;
              }),
              2u);
    // The one-shot conversion's own open; the lengths stay as they were.
    std::mt19937 rng(3);
    const bytes text = robust::random_text(rng, 20);
    EXPECT_EQ(fail_each_allocation(m, [&] {
                  char out[256];
                  size_t il = text.size(), ol = sizeof out;
                  const size_t r = m.iconvstr(reinterpret_cast<const char *>(text.data()), &il, out, &ol, 0);
                  if (r != static_cast<size_t>(-1) || errno != ENOMEM) return false;
                  EXPECT_EQ(il, text.size());
                  EXPECT_EQ(ol, sizeof out);
                  return true;
              }),
              2u);
}

TEST(Resources, ConversionAndResetAllocateNothing)
{
    const test::module &m = module_under_test();
    std::mt19937 rng(11);
    for (uint32_t flags : {0u, ILSEQ_FROM_HEX | NONID_FROM_HEX, NONID_TRANSLIT, ILSEQ_TO_HEX | NONID_TO_HEX}) {
        void *cd = m.open_attr(static_cast<int>(flags), nullptr);
        ASSERT_NE(cd, GI_ICV_FAILED_HANDLE);
        // The next allocation fails: if conversion or reset made one, the
        // open below would succeed.
        m.fail_allocation(1);
        for (int i = 0; i < 20; ++i) convert_some(m, cd, robust::random_text(rng, 40), 1 + i * 3, i % 2 == 0);
        errno = 0;
        void *probe = m.open();
        const int err = errno;
        m.fail_allocation(0);
        EXPECT_EQ(probe, GI_ICV_FAILED_HANDLE) << "flags " << flags << ": conversion allocated";
        EXPECT_EQ(err, ENOMEM);
        if (probe != GI_ICV_FAILED_HANDLE) m.close(probe);
        m.close(cd);
    }
}

} // namespace
