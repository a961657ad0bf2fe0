// The kernels of Big5 to UCS-4LE and to UTF-8 with SSE2: runs of ASCII
// sixteen bytes at a time; everything else as the scalar kernels do it.

#if defined(__x86_64__) || defined(__i386__)

#include "module/accel/big5_ucs/kernel.h"
#include "module/accel/big5_ucs/kernels.h"

namespace big5_ucs {

namespace {

struct sse2 {
    template <size_t Width> static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_sse2<Width>(c, nul_is_text); }
    static constexpr bool has_code_blocks = false;
    template <class Target> static void code_blocks(cursor &, bool) {}
};

} // namespace

bool sse2_supported() { return __builtin_cpu_supports("sse2") != 0; }

const gi_accelerator sse2_to_ucs4le = {"sse2", nullptr, convert<ucs4le_target, sse2>};
const gi_accelerator sse2_to_utf8 = {"sse2", nullptr, convert<utf8_target, sse2>};

} // namespace big5_ucs

#endif
