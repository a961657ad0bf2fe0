// The kernel of UCS-4LE to Big5 with SSE2: runs of ASCII sixteen
// characters at a time; everything else as the scalar kernel does it.

#if defined(__SSE2__)

#include <emmintrin.h>

#include "module/accel/ucs4le_big5/kernel.h"
#include "module/accel/ucs4le_big5/kernels.h"

namespace ucs4le_big5 {

namespace {

struct sse2 {
    static constexpr bool has_ascii_blocks = true;
    static constexpr bool has_table_blocks = false;

    // Sixteen characters below 0x80 at once, while they last. NUL counts as
    // ASCII here: outside string mode it is written as the byte 0.
    static void ascii_blocks(const unsigned char *&in, size_t &in_left, unsigned char *&out, size_t &out_left)
    {
        const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFFF80u));
        while (in_left >= 64 && out_left >= 16) {
            __m128i a, b, c, d;
            std::memcpy(&a, in, 16);
            std::memcpy(&b, in + 16, 16);
            std::memcpy(&c, in + 32, 16);
            std::memcpy(&d, in + 48, 16);
            __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF) return;
            __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
            std::memcpy(out, &bytes, 16);
            in += 64;
            in_left -= 64;
            out += 16;
            out_left -= 16;
        }
    }
};

} // namespace

bool sse2_supported() { return __builtin_cpu_supports("sse2") != 0; }

const gi_accelerator sse2_kernel = {"sse2", nullptr, convert<sse2>};

} // namespace ucs4le_big5

#endif
