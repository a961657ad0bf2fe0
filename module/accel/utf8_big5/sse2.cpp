// The kernel of UTF-8 to Big5 with SSE2: runs of ASCII sixteen bytes at a
// time; everything else as the scalar kernel does it.

#if defined(__x86_64__) || defined(__i386__)

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/utf8_big5/kernels.h"

namespace utf8_big5 {

namespace {

struct sse2 {
    static constexpr bool has_table_blocks = false;
    static void table_blocks(const uint16_t *, cursor &, bool) {}

    static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_sse2<1>(c, nul_is_text); }
};

} // namespace

bool sse2_supported() { return __builtin_cpu_supports("sse2") != 0; }

const gi_accelerator sse2_kernel = {"sse2", nullptr, convert<sse2>};

} // namespace utf8_big5

#endif
