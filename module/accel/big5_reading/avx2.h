// The block steps of the kernels that read Big5 with AVX2: runs of ASCII
// thirty-two bytes at a time, and eight two-byte codes of the table at a
// time; everything else as the scalar steps do it. Compiled for AVX2 by
// target attributes on the functions, not by a flag for a file.
#ifndef MODULE_ACCEL_BIG5_READING_AVX2_H
#define MODULE_ACCEL_BIG5_READING_AVX2_H

#include <bit>
#include <type_traits>

#include "module/accel/big5_reading/kernel.h"

#if GI_ACCEL_X86

namespace big5_reading {

namespace {

// A short run of ASCII (1 to 15 bytes) at the input, written as
// characters of Width bytes with one load of sixteen bytes; false, doing
// nothing, for none or a longer run (the caller's runs of ASCII take it)
// or when input or room are short of sixteen characters.
template <size_t Width> __attribute__((target("avx2"))) inline bool short_ascii_run(cursor &c, bool nul_is_text)
{
    if (c.in_left() < 16 || c.out_left() < 16 * Width) return false;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
    unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (!nul_is_text) stop |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const size_t n = static_cast<size_t>(std::countr_zero(stop | 0x10000u));
    if (n == 0 || n == 16) return false;
    if constexpr (Width == 1) {
        store_first_bytes(c.out, v, n);
    } else {
        const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i count = _mm256_set1_epi32(static_cast<int>(n));
        _mm256_maskstore_epi32(reinterpret_cast<int *>(c.out), _mm256_cmpgt_epi32(count, iota), _mm256_cvtepu8_epi32(v));
        if (n > 8)
            _mm256_maskstore_epi32(reinterpret_cast<int *>(c.out + 32),
                                   _mm256_cmpgt_epi32(count, _mm256_add_epi32(iota, _mm256_set1_epi32(8))),
                                   _mm256_cvtepu8_epi32(_mm_srli_si128(v, 8)));
    }
    c.in += n;
    c.out += n * Width;
    return true;
}

struct avx2_steps {
    template <size_t Width> __attribute__((target("avx2"))) static void ascii_run(cursor &c, bool nul_is_text)
    {
        ascii_run_avx2<Width>(c, nul_is_text);
    }

    // Eight codes of 16 input bytes at once: each lead byte checked for
    // A1-FE, the slots of the eight codes computed in 16-bit lanes, moved to
    // general registers four at a time, and their code points loaded one by
    // one (faster here than a gather) and put side by side. A block whose
    // codes the table lacks (for UTF-8: one whose code point takes two
    // bytes; one beyond the BMP) has the codes in front of it converted and
    // ends the loop. In a
    // block with another character (ASCII, a byte that begins nothing) the
    // codes in front of it are converted one by one, without the loads of
    // the lanes that are not codes; a short run of ASCII after them (Latin
    // text inside Chinese) is copied here too, and the blocks go on after
    // it: the way out of this loop and back costs more than the run. True
    // when it stopped in front of a code that the table lacks, which the
    // scalar code leaves too.
    static constexpr bool has_code_blocks = true;
    template <class Target, const big5_ucs_table &Table>
    __attribute__((target("avx2"))) static bool code_blocks(cursor &c, bool nul_is_text)
    {
        const __m128i first_lead = _mm_set1_epi16(static_cast<short>(Table.first_lead)), byte = _mm_set1_epi16(0xFF);
        const __m128i last_lead = _mm_set1_epi16(static_cast<short>(Table.leads - 1)), below = _mm_setzero_si128();
        const uint16_t *const index = Table.codes;
        while (c.in_left() >= 16 && c.out_left() >= 8 * Target::max_len) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
            const __m128i lead = _mm_sub_epi16(_mm_and_si128(v, byte), first_lead);
            const __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(lead, last_lead), _mm_cmpgt_epi16(below, lead));
            const __m128i slot = _mm_or_si128(_mm_slli_epi16(lead, 8), _mm_srli_epi16(v, 8));
            const unsigned leads = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(bad, below))) & 0xFF;
            if (leads != 0xFF) {
                // The codes in front of the first other character (ASCII
                // in Chinese text, most often), one by one; then a short
                // run of ASCII.
                alignas(16) uint16_t slots[8];
                _mm_store_si128(reinterpret_cast<__m128i *>(slots), slot);
                const unsigned k = static_cast<unsigned>(std::countr_one(leads));
                for (unsigned i = 0; i < k; ++i) {
                    const uint32_t entry = index[slots[i]];
                    if (entry == 0) return true;
                    const uint32_t cp = big5_entry_code_point(Table, entry);
                    Target::put(c.out, cp);
                    c.out += Target::length(cp);
                    c.in += 2;
                }
                if (!short_ascii_run<Target::ascii_width>(c, nul_is_text)) break;
                continue;
            }
            const uint64_t s03 = static_cast<uint64_t>(_mm_cvtsi128_si64(slot));
            const uint64_t s47 = static_cast<uint64_t>(_mm_extract_epi64(slot, 1));
            auto four = [index](uint64_t s) {
                return uint64_t{index[s & 0xFFFF]} | uint64_t{index[s >> 16 & 0xFFFF]} << 16 |
                       uint64_t{index[s >> 32 & 0xFFFF]} << 32 | uint64_t{index[s >> 48]} << 48;
            };
            const __m128i cps16 = _mm_set_epi64x(static_cast<long long>(four(s47)), static_cast<long long>(four(s03)));
            const __m256i cp = _mm256_cvtepu16_epi32(cps16);
            // Codes with a row (for UTF-8: whose code point takes three
            // bytes) and a code point in the BMP.
            __m128i lacking = std::is_same_v<Target, ucs4le_target> ? _mm_cmpeq_epi16(cps16, below)
                                                                    : _mm_cmpeq_epi16(_mm_srli_epi16(cps16, 11), below);
            if constexpr (Table.beyond != nullptr)
                lacking = _mm_or_si128(lacking, _mm_cmpeq_epi16(_mm_srli_epi16(cps16, 11),
                                                                _mm_set1_epi16(BIG5_BEYOND_FIRST_ENTRY >> 11)));
            const unsigned mapped = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lacking, below))) & 0xFF;
            const size_t k = static_cast<size_t>(std::countr_one(mapped));
            if constexpr (std::is_same_v<Target, ucs4le_target>) {
                if (k == 8) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.out), cp);
                } else {
                    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(k)),
                                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
                    _mm256_maskstore_epi32(reinterpret_cast<int *>(c.out), lanes, cp);
                }
                c.out += 4 * k;
            } else {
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
                const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
                if (k == 8) {
                    for (const __m128i half : {low, high}) {
                        _mm_storel_epi64(reinterpret_cast<__m128i *>(c.out), half);
                        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
                        std::memcpy(c.out + 8, &last, 4);
                        c.out += 12;
                    }
                } else if (k > 4) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(c.out), low);
                    const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(low, 8)));
                    std::memcpy(c.out + 8, &last, 4);
                    store_first_bytes(c.out + 12, high, 3 * (k - 4));
                    c.out += 3 * k;
                } else {
                    store_first_bytes(c.out, low, 3 * k);
                    c.out += 3 * k;
                }
            }
            c.in += 2 * k;
            if (k < 8) break;
        }
        return false;
    }
};

// The run of a kernel with these steps: the conversion to Target of the
// Big5 variant that Table reads, compiled for AVX2.
template <class Target, const big5_ucs_table &Table>
__attribute__((target("avx2"))) void avx2_run(const gi_accel_call *call)
{
    convert<Target, avx2_steps, Table>(call);
}

} // namespace

} // namespace big5_reading

#endif

#endif
