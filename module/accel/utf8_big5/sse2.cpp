// The kernel of UTF-8 to Big5 with SSE2: runs of ASCII sixteen bytes at a
// time; everything else as the scalar kernel does it.

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/utf8_big5/kernels.h"

namespace utf8_big5 {

namespace {

struct sse2 {
    static constexpr bool has_table_blocks = false;
    static void table_blocks(const uint16_t *, cursor &) {}

    // The bytes that end a run: top bit set, or zero in string mode.
    __attribute__((target("sse2"))) static void ascii_run(cursor &c, bool nul_is_text)
    {
        while (c.in_end - c.in >= 16 && c.out_end - c.out >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
            int stop = _mm_movemask_epi8(v);
            if (!nul_is_text) stop |= _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
            if (stop != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(c.out), v);
            c.in += 16;
            c.out += 16;
        }
        ascii_bytes(c, nul_is_text);
    }
};

} // namespace

bool sse2_supported() { return __builtin_cpu_supports("sse2") != 0; }

const gi_accelerator sse2_kernel = {"sse2", nullptr, convert<sse2>};

} // namespace utf8_big5

#endif
