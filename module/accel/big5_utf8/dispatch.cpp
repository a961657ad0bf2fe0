// The accelerator of Big5 to UTF-8 as the engine finds it: the best kernel
// that the CPU runs, chosen once, at the first call (or the one a test copy
// names, see module/accel/kernel_choice.h).

#include "encodings/BIG5.h"
#include "encodings/UTF-8.h"
#include "module/accel/big5_ucs/kernels.h"
#include "module/accel/kernel_choice.h"

namespace {

constexpr accel::candidate best_first[] = {
#if defined(__x86_64__) || defined(__i386__)
    {&big5_ucs::avx2_to_utf8, big5_ucs::avx2_supported},
    {&big5_ucs::sse2_to_utf8, big5_ucs::sse2_supported},
#endif
    {&big5_ucs::scalar_to_utf8, nullptr},
};

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    if (from_enc != &big5_desc || to_enc != &utf8_desc) return nullptr;
    static const gi_accelerator *const chosen = accel::choose_kernel(best_first);
    return chosen;
}
