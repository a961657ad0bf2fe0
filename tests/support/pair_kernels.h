// Each kernel of each module's pair, as the build lists them (KERNELS of
// gi_add_module, written by the configure into gi_pair_kernels.inc, whose
// directory GI_PAIR_KERNELS_INCLUDE_DIR the including target adds), in
// module order: the differential test and fuzzer prove each against the
// general path.
#ifndef TESTS_SUPPORT_PAIR_KERNELS_H
#define TESTS_SUPPORT_PAIR_KERNELS_H

#include <span>

namespace test {

struct listed_kernel {
    const char *module; // FROM%TO
    const char *kernel; // its gi_accelerator name, the directory of its copy
};

inline std::span<const listed_kernel> listed_pair_kernels()
{
    static constexpr listed_kernel listed[] = {
#define GI_PAIR_KERNEL(module, kernel) {module, kernel},
#include "gi_pair_kernels.inc"
#undef GI_PAIR_KERNEL
    };
    return listed;
}

} // namespace test

#endif
