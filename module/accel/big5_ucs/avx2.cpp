// The kernels of Big5 to UCS-4LE and to UTF-8 with AVX2: runs of ASCII
// thirty-two bytes at a time, and eight two-byte codes of the table at a
// time; everything else as the scalar kernels do it. The kernels are
// compiled for AVX2 by a target attribute on their functions, not by a flag
// for the file, so that nothing this file shares with the others through a
// header is.

#if defined(__x86_64__) || defined(__i386__)

#include <type_traits>

#include "module/accel/big5_ucs/kernel.h"
#include "module/accel/big5_ucs/kernels.h"

namespace big5_ucs {

namespace {

struct avx2 {
    template <size_t Width> __attribute__((target("avx2"))) static void ascii_run(cursor &c, bool nul_is_text)
    {
        ascii_run_avx2<Width>(c, nul_is_text);
    }

    // Eight codes of 16 input bytes at once: each lead byte checked for
    // A1-FE, the slots of the eight codes computed in 16-bit lanes and their
    // code points loaded with one gather (32-bit loads, of which the low
    // halves are the entries). A block with any other character (ASCII, a
    // byte that begins nothing, a bad trail, a code without a row; for UTF-8
    // a code point below U+0800, which takes two bytes) is left as it is.
    static constexpr bool has_code_blocks = true;
    template <class Target> __attribute__((target("avx2"))) static void code_blocks(cursor &c)
    {
        const __m128i first_lead = _mm_set1_epi16(0xA1), byte = _mm_set1_epi16(0xFF);
        const __m128i last_lead = _mm_set1_epi16(93), below = _mm_setzero_si128();
        const __m256i entry = _mm256_set1_epi32(0xFFFF), zero = _mm256_setzero_si256();
        const int *const index = reinterpret_cast<const int *>(big5_ucs_index.data());
        while (c.in_left() >= 16 && c.out_left() >= 8 * Target::max_len) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
            const __m128i lead = _mm_sub_epi16(_mm_and_si128(v, byte), first_lead);
            const __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(lead, last_lead), _mm_cmpgt_epi16(below, lead));
            if (_mm_movemask_epi8(bad) != 0) break;
            const __m128i slot = _mm_or_si128(_mm_slli_epi16(lead, 8), _mm_srli_epi16(v, 8));
            const __m256i cp = _mm256_and_si256(_mm256_i32gather_epi32(index, _mm256_cvtepu16_epi32(slot), 2), entry);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(cp, zero)) != 0) break;
            if constexpr (std::is_same_v<Target, ucs4le_target>) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.out), cp);
                c.out += 32;
            } else {
                if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x800), cp)) != 0) break;
                // E0 | cp >> 12, 80 | cp >> 6 & 3F, 80 | cp & 3F in the low
                // three bytes of each lane, then the three bytes of each of
                // the four lanes of a half side by side: 12 bytes a half.
                const __m256i b0 = _mm256_or_si256(_mm256_srli_epi32(cp, 12), _mm256_set1_epi32(0xE0));
                const __m256i b1 = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(cp, 2), _mm256_set1_epi32(0x3F00)),
                                                   _mm256_set1_epi32(0x8000));
                const __m256i b2 = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(cp, 16), _mm256_set1_epi32(0x3F0000)),
                                                   _mm256_set1_epi32(0x800000));
                const __m256i order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                                       0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
                const __m256i bytes = _mm256_shuffle_epi8(_mm256_or_si256(_mm256_or_si256(b0, b1), b2), order);
                for (const __m128i half : {_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)}) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(c.out), half);
                    const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
                    std::memcpy(c.out + 8, &last, 4);
                    c.out += 12;
                }
            }
            c.in += 16;
        }
    }
};

__attribute__((target("avx2"))) void run_ucs4le(const gi_accel_call *call) { convert<ucs4le_target, avx2>(call); }
__attribute__((target("avx2"))) void run_utf8(const gi_accel_call *call) { convert<utf8_target, avx2>(call); }

} // namespace

bool avx2_supported() { return __builtin_cpu_supports("avx2") != 0; }

const gi_accelerator avx2_to_ucs4le = {"avx2", nullptr, run_ucs4le};
const gi_accelerator avx2_to_utf8 = {"avx2", nullptr, run_utf8};

} // namespace big5_ucs

#endif
