// The example module, loaded as a host loads a module: text converts, and the
// engine's flags work for it unchanged.

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/conv_support.h"
#include "tests/support/module_loader.h"

namespace {

TEST(ExampleModule, ConvertsToLatin1WithTheEnginesFlags)
{
    test::module m(GI_EXAMPLE_MODULE);
    const struct {
        uint32_t flags;
        std::string out;
        size_t result;
    } cases[] = {
        {0, "caf\xE9 ?", 4},
        {NONID_TO_HEX, "caf\xE9 NI--ACNI--20NI--00NI--00", 4},
        {NONID_DROP, "caf\xE9 ", 4},
    };
    for (const auto &c : cases) {
        void *cd = m.open_attr(static_cast<int>(c.flags), nullptr);
        ASSERT_NE(cd, GI_ICV_FAILED_HANDLE);
        test::call_result r = test::icv_convert(m, cd, test::ucs4le({'c', 'a', 'f', 0xE9, ' ', 0x20AC}), 64);
        EXPECT_EQ(r.out, c.out) << c.flags;
        EXPECT_EQ(r.result, c.result) << c.flags;
        m.close(cd);
    }
}

} // namespace
