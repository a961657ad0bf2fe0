// The block steps of the kernels that read Big5 with AVX-512: steps of 32
// characters of any mix of ASCII and two-byte codes, converted without a
// branch on the mix; runs of ASCII as the AVX2 steps take them. Compiled for
// AVX-512 by target attributes on the functions, not by a flag for a file.
//
// Where characters start in 64 bytes is found for all of them at once: a
// byte below 0x80 ends a character (it is ASCII or a trail), so the high
// bytes fall into runs that each begin a character, in which leads and
// trails alternate; a carrying add of each run's first bit (the odd-length
// backslash runs of simdjson) tells the runs that begin at an even offset
// from those that begin at an odd one, and so every lead. The 64 bytes at a
// character's start hold at least 32 characters: a step takes exactly 32.
// Their first and second bytes are squeezed side by side (compress), their
// code points loaded sixteen at a time (gather), and the characters written
// by masked stores, exactly their bytes. A step stops in front of its first
// character that is not ASCII or a code of the table (or NUL in string
// mode), which is the scalar code's.
#ifndef MODULE_ACCEL_BIG5_READING_AVX512_H
#define MODULE_ACCEL_BIG5_READING_AVX512_H

// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values where it keeps code_points out of line; before the
// includes, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <bit>
#include <type_traits>

#include "module/accel/big5_reading/avx2.h"
#include "module/accel/big5_reading/kernel.h"
#include "module/accel/sixteen_entries.h"

#if GI_ACCEL_X86

namespace big5_reading {

namespace {

// Bit i set where byte i of a block starts a character, for the high bytes
// high (bit i: byte i is 0x80 or above) of a block that begins at the start
// of one; a lead in the last byte, whose trail is the next block's, is left
// out, and span is then 63, else 64: the bytes of the characters that start.
__attribute__((target(GI_AVX512_TARGET))) inline uint64_t character_starts(uint64_t high, unsigned &span)
{
    constexpr uint64_t even = 0x5555555555555555ull;
    const uint64_t run_starts = high & ~(high << 1);
    // Adding each even run's first bit clears the run (the carry stops past
    // it, at a byte below 0x80).
    const uint64_t even_runs = high & ~(high + (run_starts & even));
    const uint64_t odd_runs = high & ~even_runs;
    const uint64_t leads = (even_runs & even) | (odd_runs & ~even);
    const uint64_t starts = leads | (~high & ~(leads << 1));
    span = (leads >> 63) != 0 ? 63 : 64;
    return starts & ~(leads & uint64_t{1} << 63);
}

// The entries (32-bit lanes) of the sixteen slots of the index codes at sl,
// loaded one by one.
__attribute__((target(GI_AVX512_TARGET), always_inline)) inline __m512i loaded_entries(const uint16_t *codes,
                                                                                     const uint16_t *sl)
{
    return _mm512_cvtepu16_epi32(accel::sixteen_entries([&](size_t i) { return codes[sl[i]]; }));
}

struct avx512_steps {
    template <size_t Width> __attribute__((target("avx2"))) static void ascii_run(cursor &c, bool nul_is_text)
    {
        ascii_run_avx2<Width>(c, nul_is_text);
    }

    // The code points of sixteen characters, from their first bytes b0 and
    // second bytes b1 (32-bit lanes), their entries loaded one by one from
    // their slots sl (see slots_of), or with sl null by a gather; bad: the
    // lanes that are neither ASCII nor a code of the table, nor NUL where
    // it is not text; beyond: the lanes of code points beyond the BMP.
    template <const big5_ucs_table &Table>
    __attribute__((target(GI_AVX512_TARGET))) static __m512i code_points(__m512i b0, __m512i b1, bool nul_is_text,
                                                                        __mmask16 &bad, __mmask16 &beyond, const uint16_t *sl)
    {
        const __mmask16 ascii = _mm512_cmplt_epu32_mask(b0, _mm512_set1_epi32(0x80));
        const __m512i lead = _mm512_sub_epi32(b0, _mm512_set1_epi32(static_cast<int>(Table.first_lead)));
        const __mmask16 leads = _mm512_cmplt_epu32_mask(lead, _mm512_set1_epi32(static_cast<int>(Table.leads)));
        const __m512i slot = _mm512_add_epi32(_mm512_slli_epi32(lead, 8), b1);
        // Two bytes of the index past every slot are inside it (its two
        // slots of 0 past the last).
        __m512i codes = sl == nullptr ? _mm512_and_si512(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), leads,
                                                                                     slot, Table.codes, 2),
                                                         _mm512_set1_epi32(0xFFFF))
                                      : loaded_entries(Table.codes, sl);
        beyond = 0;
        if constexpr (Table.beyond != nullptr) {
            // The entries of code points beyond the BMP, replaced by those.
            const __m512i first = _mm512_set1_epi32(static_cast<int>(BIG5_BEYOND_FIRST_ENTRY));
            beyond = _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(codes, 11), _mm512_srli_epi32(first, 11));
            if (beyond != 0)
                codes = _mm512_mask_i32gather_epi32(codes, beyond, _mm512_sub_epi32(codes, first), Table.beyond, 4);
        }
        __mmask16 good = ascii | _mm512_test_epi32_mask(codes, codes);
        if (!nul_is_text) good &= _mm512_test_epi32_mask(b0, b0);
        bad = static_cast<__mmask16>(~good);
        return _mm512_mask_blend_epi32(ascii, codes, b0);
    }

    // Writes the first n (1 to 16) of sixteen code points cp at c.out; the
    // lanes in beyond hold code points beyond the BMP.
    template <class Target>
    __attribute__((target(GI_AVX512_TARGET))) static void put(cursor &c, __m512i cp, unsigned n, __mmask16 beyond)
    {
        const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
        if constexpr (std::is_same_v<Target, ucs4le_target>) {
            _mm512_mask_storeu_epi32(c.out, lanes, cp);
            c.out += 4 * n;
        } else {
            // Each lane's UTF-8 bytes in its low bytes, the lanes' bytes
            // squeezed together.
            const __mmask16 one = _mm512_cmplt_epu32_mask(cp, _mm512_set1_epi32(0x80));
            const __mmask16 two = _mm512_cmplt_epu32_mask(cp, _mm512_set1_epi32(0x800)) & ~one;
            const __m512i low6 = _mm512_set1_epi32(0x3F), cont = _mm512_set1_epi32(0x80);
            const __m512i last = _mm512_or_si512(_mm512_and_si512(cp, low6), cont);
            const __m512i middle = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(cp, 6), low6), cont);
            const __m512i three = _mm512_or_si512(
                _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(cp, 12), _mm512_set1_epi32(0xE0)),
                                _mm512_slli_epi32(middle, 8)),
                _mm512_slli_epi32(last, 16));
            const __m512i pair = _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(cp, 6), _mm512_set1_epi32(0xC0)),
                                                 _mm512_slli_epi32(last, 8));
            __m512i bytes = _mm512_mask_blend_epi32(one, _mm512_mask_blend_epi32(two, three, pair), cp);
            __m512i width = _mm512_mask_blend_epi32(
                one, _mm512_mask_blend_epi32(two, _mm512_set1_epi32(0xFFFFFF), _mm512_set1_epi32(0xFFFF)),
                _mm512_set1_epi32(0xFF));
            if (beyond != 0) {
                const __m512i high = _mm512_or_si512(
                    _mm512_or_si512(_mm512_srli_epi32(cp, 18), _mm512_set1_epi32(0xF0)),
                    _mm512_slli_epi32(_mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(cp, 12), low6), cont), 8));
                const __m512i quad = _mm512_or_si512(
                    _mm512_or_si512(high, _mm512_slli_epi32(middle, 16)), _mm512_slli_epi32(last, 24));
                bytes = _mm512_mask_mov_epi32(bytes, beyond, quad);
                width = _mm512_mask_mov_epi32(width, beyond, _mm512_set1_epi32(-1));
            }
            const __mmask64 kept = _mm512_test_epi8_mask(width, width) & (~uint64_t{0} >> (64 - 4 * n));
            _mm512_mask_storeu_epi8(c.out, (~uint64_t{0}) >> (64 - std::popcount(kept)),
                                    _mm512_maskz_compress_epi8(kept, bytes));
            c.out += std::popcount(kept);
        }
    }

    // Where the characters of a step start (bit i: byte i), their first and
    // second bytes side by side, and the bytes the step's 32 characters
    // take.
    struct step {
        uint64_t starts;
        __m512i firsts, seconds;
        unsigned bytes;
    };

    // The step at p, which has 65 bytes of input at least.
    // The slots in the index of the 32 codes of step s, 16-bit, at sl (0, an
    // entry of 0, for the characters that are no code of the table's lead
    // bytes). Stores of sixteen bytes, from which the loads of two bytes are
    // forwarded, as the UTF-8 to Big5 kernel found.
    template <const big5_ucs_table &Table>
    __attribute__((target(GI_AVX512_TARGET))) static void slots_of(const step &s, uint16_t *sl)
    {
        const __m512i b0 = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(s.firsts));
        const __m512i b1 = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(s.seconds));
        const __m512i lead = _mm512_sub_epi16(b0, _mm512_set1_epi16(static_cast<short>(Table.first_lead)));
        const __mmask32 leads = _mm512_cmplt_epu16_mask(lead, _mm512_set1_epi16(static_cast<short>(Table.leads)));
        const __m512i v = _mm512_maskz_mov_epi16(leads, _mm512_or_si512(_mm512_slli_epi16(lead, 8), b1));
        _mm_store_si128(reinterpret_cast<__m128i *>(sl), _mm512_castsi512_si128(v));
        _mm_store_si128(reinterpret_cast<__m128i *>(sl + 8), _mm512_extracti32x4_epi32(v, 1));
        _mm_store_si128(reinterpret_cast<__m128i *>(sl + 16), _mm512_extracti32x4_epi32(v, 2));
        _mm_store_si128(reinterpret_cast<__m128i *>(sl + 24), _mm512_extracti32x4_epi32(v, 3));
    }

    __attribute__((target(GI_AVX512_TARGET))) static step step_at(const unsigned char *p)
    {
        const __m512i v = _mm512_loadu_si512(p);
        unsigned span;
        step s;
        s.starts = character_starts(_mm512_movepi8_mask(v), span);
        s.firsts = _mm512_maskz_compress_epi8(s.starts, v);
        s.seconds = _mm512_maskz_compress_epi8(s.starts, _mm512_loadu_si512(p + 1));
        // The 33rd character's start, or with exactly 32 the end of them.
        const uint64_t next = _pdep_u64(uint64_t{1} << 32, s.starts);
        s.bytes = next != 0 ? static_cast<unsigned>(std::countr_zero(next)) : span;
        return s;
    }

    // Steps of 32 characters while input and room last, until one holds a
    // character that is not ASCII or a code of the table; true when it
    // stopped in front of such a character, which is then the scalar
    // code's to leave too. Each step's characters are found two steps
    // ahead: that work (load, starts, compress) is a chain of latencies
    // that the lookups and stores of the steps before hide; done in turn,
    // the two left the core idle for most of a step. Writing UTF-8, the
    // step found stores its slots then, and their entries are loaded one by
    // one two steps later (a load forwarded from a store just made waits
    // for it): on Hong Kong Chinese 11% faster than gathers; writing
    // UCS-4LE, gathers, which were 8% faster than the loads there (the
    // stores of the slots alone cost it that).
    static constexpr bool has_code_blocks = true;
    template <class Target, const big5_ucs_table &Table>
    __attribute__((target(GI_AVX512_TARGET))) static bool code_blocks(cursor &c, bool nul_is_text)
    {
        // The most a step writes: 32 characters of four bytes, or for UTF-8
        // of three (four beyond the BMP).
        constexpr size_t most_out =
            32 * (std::is_same_v<Target, ucs4le_target> || Table.beyond != nullptr ? 4 : 3);
        if (c.in_left() < 65) return false;
        constexpr bool loads = !std::is_same_v<Target, ucs4le_target>;
        // The step s at at, s1 at next (none: !more), and the slots of the
        // k-th step at ring[k % 4].
        const unsigned char *at = c.in;
        step s = step_at(at);
        alignas(64) uint16_t ring[4][32];
        unsigned k = 0;
        const unsigned char *next = at + s.bytes;
        bool more = c.in_end - next >= 65;
        step s1{};
        if (more) s1 = step_at(next);
        if constexpr (loads) {
            slots_of<Table>(s, ring[0]);
            slots_of<Table>(s1, ring[1]);
        }
        while (c.out_left() >= most_out) {
            const unsigned char *const next2 = next + s1.bytes;
            const bool more2 = more && c.in_end - next2 >= 65;
            step s2{};
            if (more2) s2 = step_at(next2);
            if constexpr (loads) slots_of<Table>(s2, ring[(k + 2) & 3]);
            // The slots stay in memory (the compiler would turn the loads
            // into extracts).
            __asm__("" : "+m"(ring));
            const uint16_t *sl = loads ? ring[k & 3] : nullptr;
            ++k;
            __mmask16 bad_low, bad_high, beyond_low, beyond_high;
            const __m512i low = code_points<Table>(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(s.firsts)),
                                                   _mm512_cvtepu8_epi32(_mm512_castsi512_si128(s.seconds)),
                                                   nul_is_text, bad_low, beyond_low, sl);
            const __m512i high = code_points<Table>(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(s.firsts, 1)),
                                                    _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(s.seconds, 1)),
                                                    nul_is_text, bad_high, beyond_high, sl ? sl + 16 : nullptr);
            const uint32_t bad = bad_low | static_cast<uint32_t>(bad_high) << 16;
            if (bad != 0) {
                // The characters in front of the first bad one, where the
                // call ends.
                const unsigned good = static_cast<unsigned>(std::countr_zero(bad));
                if (good > 16) {
                    put<Target>(c, low, 16, beyond_low);
                    put<Target>(c, high, good - 16, beyond_high);
                } else if (good != 0) {
                    put<Target>(c, low, good, beyond_low);
                }
                c.in = at + std::countr_zero(_pdep_u64(uint64_t{1} << good, s.starts));
                return true;
            }
            put<Target>(c, low, 16, beyond_low);
            put<Target>(c, high, 16, beyond_high);
            at = next;
            if (!more) break;
            s = s1;
            s1 = s2;
            next = next2;
            more = more2;
        }
        c.in = at;
        return false;
    }
};

// The run of a kernel with these steps: the conversion to Target of the
// Big5 variant that Table reads, compiled for AVX-512.
template <class Target, const big5_ucs_table &Table>
__attribute__((target(GI_AVX512_TARGET))) void avx512_run(const gi_accel_call *call)
{
    convert<Target, avx512_steps, Table>(call);
}

} // namespace

} // namespace big5_reading

#endif

#endif
