// The accelerator of UTF-8 to Big5 as the engine finds it: the best kernel
// that the CPU runs, chosen once, at the first call (or the one a test copy
// names, see module/accel/kernel_choice.h).

#include "encodings/BIG5.h"
#include "encodings/UTF-8.h"
#include "module/accel/kernel_choice.h"
#include "module/accel/utf8_big5/kernels.h"

namespace {

constexpr accel::candidate best_first[] = {
#if defined(__x86_64__) || defined(__i386__)
    {&utf8_big5::avx2_kernel, utf8_big5::avx2_supported},
    {&utf8_big5::sse2_kernel, utf8_big5::sse2_supported},
#endif
    {&utf8_big5::scalar_kernel, nullptr},
};

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    if (from_enc != &utf8_desc || to_enc != &big5_desc) return nullptr;
    static const gi_accelerator *const chosen = accel::choose_kernel(best_first);
    return chosen;
}
