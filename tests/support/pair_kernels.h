// The modules with kernels, as the build lists them (GI_KERNEL_MODULE_NAMES:
// their FROM%TO names, separated by commas, which the including target
// defines), and each module's kernels, as the module lists them through its
// test-only entry points: the differential test and fuzzer run each against
// the general path in one process.
#ifndef TESTS_SUPPORT_PAIR_KERNELS_H
#define TESTS_SUPPORT_PAIR_KERNELS_H

#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> kernel_modules()
{
    std::vector<std::string> v;
    std::istringstream names(GI_KERNEL_MODULE_NAMES);
    for (std::string m; std::getline(names, m, ',');) v.push_back(m);
    return v;
}

} // namespace test

#endif
