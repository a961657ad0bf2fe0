// The kernel of UTF-8 to Big5 with AVX2: runs of ASCII thirty-two bytes at a
// time; everything else as the scalar kernel does it. The kernel is compiled
// for AVX2 by a target attribute on its functions, not by a flag for the
// file, so that nothing this file shares with the others through a header
// is.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <bit>

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/utf8_big5/kernels.h"

namespace utf8_big5 {

namespace {

struct avx2 {
    __attribute__((target("avx2"))) static void ascii_run(cursor &c, bool nul_is_text)
    {
        ascii_run_avx2<1>(c, nul_is_text);
    }

    // Eight three-byte characters of the table at a time: 24 input bytes,
    // the two halves of a vector, each shuffled into four 32-bit values
    // b0 << 16 | b1 << 8 | b2, checked for the lead and continuation bytes of
    // the form and decoded into code points, whose index entries are loaded
    // one by one and stored at once. A block with a character Big5 lacks
    // (an entry of 0: a surrogate, the byte-order mark, a character the
    // table does not have) has the characters in front of it converted and
    // ends the loop. In a block with another form (ASCII most often, a
    // shorter or longer sequence, an overlong form) the characters in front
    // of it are converted one by one, without the loads of the lanes that
    // are not characters; a short run of ASCII after them (a number or a
    // name inside Chinese text) is copied here, with one load of sixteen
    // bytes, and the blocks go on after it: the way out of this loop and
    // back costs more than the run.
    static constexpr bool has_table_blocks = true;
    __attribute__((target("avx2"))) static void table_blocks(const uint16_t *index, cursor &c, bool nul_is_text)
    {
        const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, //
                                               6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1);
        const __m256i form_mask = _mm256_set1_epi32(0x00F0C0C0), form = _mm256_set1_epi32(0x00E08080);
        const __m256i last_overlong = _mm256_set1_epi32(0x7FF);
        while (c.in_end - c.in >= 24 && c.out_end - c.out >= 16) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in + 8));
            const __m256i x = _mm256_shuffle_epi8(_mm256_set_m128i(second, first), order);
            const __m256i cp = _mm256_or_si256(
                _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 4), _mm256_set1_epi32(0xF000)),
                                _mm256_and_si256(_mm256_srli_epi32(x, 2), _mm256_set1_epi32(0x0FC0))),
                _mm256_and_si256(x, _mm256_set1_epi32(0x3F)));
            const __m256i good = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(x, form_mask), form),
                                                  _mm256_cmpgt_epi32(cp, last_overlong));
            const unsigned formed = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(good)));
            // Lanes that hold no character read the entry of U+0000, which
            // is at hand.
            alignas(32) uint32_t cps[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(cps), _mm256_and_si256(cp, good));
            if (formed == 0xFF) {
                // The entries, loaded one by one (faster here than a
                // gather) and put side by side; a code point is below
                // 0x10000.
                auto four = [index, &cps](int i) {
                    return uint64_t{index[cps[i]]} | uint64_t{index[cps[i + 1]]} << 16 |
                           uint64_t{index[cps[i + 2]]} << 32 | uint64_t{index[cps[i + 3]]} << 48;
                };
                const __m128i codes =
                    _mm_set_epi64x(static_cast<long long>(four(4)), static_cast<long long>(four(0)));
                // Every entry is a two-byte code: none is missing.
                const __m128i two = _mm_set1_epi16(BIG5_ENTRY_TWO_BYTES);
                const __m128i is_two = _mm_cmpeq_epi16(_mm_and_si128(codes, two), two);
                const unsigned mapped =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(is_two, _mm_setzero_si128())));
                if (mapped == 0xFF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(c.out), codes);
                    c.in += 24;
                    c.out += 16;
                    continue;
                }
                // The characters in front of one the table lacks; that one
                // is the caller's.
                const size_t k = static_cast<size_t>(std::countr_one(mapped));
                store_first_bytes(c.out, codes, 2 * k);
                c.in += 3 * k;
                c.out += 2 * k;
                break;
            }
            // The characters in front of the first other one (ASCII in
            // Chinese text, most often), one by one; then a short run of
            // ASCII.
            const unsigned k = static_cast<unsigned>(std::countr_one(formed));
            for (unsigned i = 0; i < k; ++i) {
                const uint16_t e = index[cps[i]];
                if ((e & BIG5_ENTRY_TWO_BYTES) == 0) return;
                std::memcpy(c.out, &e, 2);
                c.in += 3;
                c.out += 2;
            }
            if (c.in_left() < 16 || c.out_left() < 16) break;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
            unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (!nul_is_text) stop |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
            const size_t n = static_cast<size_t>(std::countr_zero(stop | 0x10000u));
            // None (another character, for the caller), or more than a
            // short run (for the caller's runs of ASCII).
            if (n == 0 || n == 16) break;
            store_first_bytes(c.out, v, n);
            c.in += n;
            c.out += n;
        }
    }
};

__attribute__((target("avx2"))) void run(const gi_accel_call *call) { convert<avx2>(call); }

} // namespace

bool avx2_supported() { return __builtin_cpu_supports("avx2") != 0; }

const gi_accelerator avx2_kernel = {"avx2", nullptr, run};

} // namespace utf8_big5

#endif
