// Every step of the plug-in converts through a kernel of its pair: the
// engine that BIG5-GI.so is linked from (the same archive) finds one for
// each pair that the plug-in's steps convert, in both directions.

#include <gtest/gtest.h>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "encodings/UTF-8.h"
#include "generic_iconv/accelerator.h"

namespace {

TEST(PluginKernels, EachStepsPairHasAKernel)
{
    const struct {
        const char *step;
        const encoding_desc *from, *to;
    } steps[] = {
        {"INTERNAL to BIG5-GI", &ucs4le_desc, &big5_desc},
        {"BIG5-GI to INTERNAL and UCS-4LE", &big5_desc, &ucs4le_desc},
        {"BIG5-GI to UTF-8", &big5_desc, &utf8_desc},
    };
    for (const auto &s : steps) {
        const gi_accelerator *kernel = gi_module_accelerator(s.from, s.to);
        ASSERT_NE(kernel, nullptr) << s.step << ": the general path";
        EXPECT_NE(kernel->name, nullptr) << s.step;
    }
}

} // namespace
