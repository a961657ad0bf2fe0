// The accelerator of UCS-4LE to Big5 as the engine finds it: the best kernel
// that the CPU runs, chosen once, at the first call. A copy of the module
// built with KERNEL (GI_ACCEL_KERNEL) takes that kernel only, so that tests
// prove each one against the general path; where the CPU lacks it, that copy
// takes the general path.

#include <cstring>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "generic_iconv/gi_assert.h"
#include "module/accel/ucs4le_big5/kernels.h"

namespace {

struct candidate {
    const gi_accelerator *kernel;
    bool (*supported)(); // null: every CPU
};

// Best first.
const candidate kernels[] = {
#if defined(__SSE2__)
    {&ucs4le_big5::sse2_kernel, ucs4le_big5::sse2_supported},
#endif
    {&ucs4le_big5::scalar_kernel, nullptr},
};

const gi_accelerator *choose()
{
#ifdef GI_ACCEL_KERNEL
    for (const candidate &k : kernels) {
        if (std::strcmp(k.kernel->name, GI_ACCEL_KERNEL) != 0) continue;
        return k.supported == nullptr || k.supported() ? k.kernel : nullptr;
    }
    GI_ASSERT_TEXT(false, "no kernel " GI_ACCEL_KERNEL " of UCS-4LE to Big5");
#else
    for (const candidate &k : kernels)
        if (k.supported == nullptr || k.supported()) return k.kernel;
#endif
    return nullptr;
}

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    if (from_enc != &ucs4le_desc || to_enc != &big5_desc) return nullptr;
    static const gi_accelerator *const chosen = choose();
    return chosen;
}
