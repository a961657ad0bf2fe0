// The accelerator of a link that converts several pairs (the iconv(3)
// plug-in, the Python extension): the dispatchers of the pairs' own modules,
// each compiled into the link under a name of its own,
// gi_pair_accelerator_<module>, and asked in turn. Each answers for its own
// pair only, with the kernel its module chooses, so that every pair of the
// link takes its fast kernel.
//
// The build lists the link's modules in the file that GI_ACCEL_PAIRS_FILE
// names, one GI_PAIR(<module>) a line (gi_add_core with KERNELS_OF several
// modules, cmake/components.cmake).

#include "generic_iconv/accelerator.h"

#ifndef GI_ACCEL_PAIRS_FILE
#error "GI_ACCEL_PAIRS_FILE names the file that lists the link's pairs"
#endif

#define GI_PAIR(module)                                                                                              \
    extern "C" __attribute__((visibility("hidden"))) const gi_accelerator *gi_pair_accelerator_##module(             \
        const encoding_desc *from_enc, const encoding_desc *to_enc);
#include GI_ACCEL_PAIRS_FILE
#undef GI_PAIR

namespace {

using pair_dispatcher = const gi_accelerator *(*)(const encoding_desc *from_enc, const encoding_desc *to_enc);

constexpr pair_dispatcher dispatchers[] = {
#define GI_PAIR(module) gi_pair_accelerator_##module,
#include GI_ACCEL_PAIRS_FILE
#undef GI_PAIR
};

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    for (pair_dispatcher pair : dispatchers)
        if (const gi_accelerator *a = pair(from_enc, to_enc)) return a;
    return nullptr;
}
