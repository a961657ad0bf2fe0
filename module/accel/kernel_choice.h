// How a pair's dispatcher picks its kernel: the first of its candidates, best
// first, that the CPU runs; or, in a copy built with GI_ACCEL_KERNEL, the
// candidate of that name only (none where the CPU lacks it, so that copy
// takes the general path), so that tests prove each kernel whichever the CPU
// would choose; "general" is none of them, the general path. A build forced
// to one kernel (GI_FORCE_KERNEL, which also
// defines GI_ACCEL_KERNEL_REQUIRED) stops instead where the CPU lacks it: it
// would test the general path while claiming to test that kernel.
#ifndef MODULE_ACCEL_KERNEL_CHOICE_H
#define MODULE_ACCEL_KERNEL_CHOICE_H

#include <cstring>
#include <span>

#include "generic_iconv/accelerator.h"
#include "generic_iconv/gi_assert.h"

namespace accel {

struct candidate {
    const gi_accelerator *kernel;
    bool (*supported)(); // null: every CPU
};

inline bool runs_here(const candidate &k) { return k.supported == nullptr || k.supported(); }

inline const gi_accelerator *choose_kernel(std::span<const candidate> best_first)
{
#ifdef GI_ACCEL_KERNEL
    if (std::strcmp(GI_ACCEL_KERNEL, "general") == 0) return nullptr;
    for (const candidate &k : best_first)
        if (std::strcmp(k.kernel->name, GI_ACCEL_KERNEL) == 0) {
#ifdef GI_ACCEL_KERNEL_REQUIRED
            GI_ASSERT_TEXT(runs_here(k), "kernel " GI_ACCEL_KERNEL ", forced by GI_FORCE_KERNEL, runs on this CPU");
#endif
            return runs_here(k) ? k.kernel : nullptr;
        }
    GI_ASSERT_TEXT(false, "no kernel " GI_ACCEL_KERNEL " for this pair");
#else
    for (const candidate &k : best_first)
        if (runs_here(k)) return k.kernel;
#endif
    return nullptr;
}

} // namespace accel

#endif
