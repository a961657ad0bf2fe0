// The accelerator of UCS-4LE to Big5 as the engine finds it: the best kernel
// that the CPU runs, chosen once, at the first call. A copy of the module
// built with KERNEL (GI_ACCEL_KERNEL) takes that kernel only, so that tests
// prove each one against the general path; where the CPU lacks it, that copy
// takes the general path.

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "module/accel/kernel_choice.h"
#include "module/accel/ucs4le_big5/kernels.h"

namespace {

constexpr accel::candidate best_first[] = {
#if defined(__x86_64__) || defined(__i386__)
    {&ucs4le_big5::avx2_kernel, ucs4le_big5::avx2_supported},
#endif
#if defined(__SSE2__)
    {&ucs4le_big5::sse2_kernel, ucs4le_big5::sse2_supported},
#endif
    {&ucs4le_big5::scalar_kernel, nullptr},
};

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    if (from_enc != &ucs4le_desc || to_enc != &big5_desc) return nullptr;
    static const gi_accelerator *const chosen = accel::choose_kernel(best_first);
    return chosen;
}
