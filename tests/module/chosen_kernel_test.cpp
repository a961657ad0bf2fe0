// The kernel a module's pair takes: the one the build forces
// (GI_FORCE_KERNEL) where the pair has it, none for "general", otherwise one
// of the pair's own kernels, whichever the CPU runs best. Linked with the
// pair's kernels as every copy of its module links them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "encodings/UTF-8.h"
#include "generic_iconv/accelerator.h"

namespace {

const encoding_desc *encoding_named(const std::string &name)
{
    if (name == "UCS-4LE") return &ucs4le_desc;
    if (name == "UTF-8") return &utf8_desc;
    if (name == "BIG5") return &big5_desc;
    return nullptr;
}

TEST(ChosenKernel, IsTheForcedOneWhereThePairHasItElseOneOfItsOwn)
{
    const std::string pair = GI_TEST_PAIR, forced = GI_TEST_FORCED_KERNEL, kernels = GI_TEST_KERNELS;
    const encoding_desc *from = encoding_named(pair.substr(0, pair.find('%')));
    const encoding_desc *to = encoding_named(pair.substr(pair.find('%') + 1));
    ASSERT_NE(from, nullptr) << pair;
    ASSERT_NE(to, nullptr) << pair;
    const gi_accelerator *chosen = gi_module_accelerator(from, to);
    EXPECT_EQ(gi_module_accelerator(to, from), nullptr) << "the pair's kernels answer the other direction";
    if (forced == "general") {
        EXPECT_EQ(chosen, nullptr) << pair << " takes " << chosen->name;
        return;
    }
    ASSERT_NE(chosen, nullptr) << pair;
    std::istringstream names(kernels);
    bool own = false;
    for (std::string k; std::getline(names, k, ',');) own = own || k == chosen->name;
    EXPECT_TRUE(own) << pair << " takes " << chosen->name << ", not one of " << kernels;
    if (!forced.empty()) {
        EXPECT_EQ(chosen->name, forced) << pair;
    }
}

} // namespace
