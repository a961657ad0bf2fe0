// What the kernels that read a byte encoding with ASCII in it share: the
// conversion of runs of ASCII bytes into one-byte
// characters (copied) or four-byte ones (widened to UCS-4LE), in plain C++,
// SSE2 and AVX2. Each stops in front of the first byte that is not ASCII, or
// of NUL where it ends the text (string mode), or when input or room runs
// out; every store is of bytes the run converts.
#ifndef MODULE_ACCEL_ASCII_RUNS_H
#define MODULE_ACCEL_ASCII_RUNS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "module/accel/kernel.h"

// Each kernel's file has a copy of its own, which the compiler inlines.
namespace {

using accel::cursor;

// An ASCII byte that a run converts: below 0x80, but NUL in string mode
// (nul_is_text false), where it ends the text.
inline bool plain_ascii(unsigned char b, bool nul_is_text) { return b < 0x80 && (nul_is_text || b != 0); }

// ASCII bytes one at a time, each written as Width bytes (its value, then
// zero bytes).
template <size_t Width> inline void ascii_bytes(cursor &c, bool nul_is_text)
{
    while (c.in != c.in_end && c.out_left() >= Width && plain_ascii(*c.in, nul_is_text)) {
        c.out[0] = *c.in++;
        for (size_t k = 1; k < Width; ++k) c.out[k] = 0;
        c.out += Width;
    }
}

// Eight bytes at a time in a 64-bit word.
template <size_t Width> inline void ascii_run_scalar(cursor &c, bool nul_is_text)
{
    constexpr uint64_t high = 0x8080808080808080ull, low = 0x0101010101010101ull;
    while (c.in_left() >= 8 && c.out_left() >= 8 * Width) {
        uint64_t w;
        std::memcpy(&w, c.in, 8);
        // A byte with its top bit set, or (in string mode) a zero byte: w -
        // low sets the top bit of each zero byte, among others that ~w rules
        // out.
        uint64_t stop = w & high;
        if (!nul_is_text) stop |= (w - low) & ~w & high;
        if (stop != 0) break;
        if constexpr (Width == 1) {
            std::memcpy(c.out, &w, 8);
        } else if constexpr (Width == 4 && std::endian::native == std::endian::little) {
            // Two characters a 64-bit store, each byte widened in a register:
            // building each character in a small array on the stack made the
            // compiler store it in two pieces and load it back whole, a stall
            // of the store forwarding for every character.
            for (size_t i = 0; i < 4; ++i) {
                const uint64_t two = (w >> (16 * i) & 0xFF) | (w >> (16 * i + 8) & 0xFF) << 32;
                std::memcpy(c.out + 8 * i, &two, 8);
            }
        } else {
            for (size_t i = 0; i < 8; ++i) {
                c.out[Width * i] = static_cast<unsigned char>(w >> (8 * i));
                for (size_t k = 1; k < Width; ++k) c.out[Width * i + k] = 0;
            }
        }
        c.in += 8;
        c.out += 8 * Width;
    }
    ascii_bytes<Width>(c, nul_is_text);
}

#if GI_ACCEL_X86

// Sixteen bytes at a time.
template <size_t Width> __attribute__((target("sse2"))) inline void ascii_run_sse2(cursor &c, bool nul_is_text)
{
    const __m128i zero = _mm_setzero_si128();
    while (c.in_left() >= 16 && c.out_left() >= 16 * Width) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
        int stop = _mm_movemask_epi8(v);
        if (!nul_is_text) stop |= _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
        if (stop != 0) break;
        auto *o = reinterpret_cast<__m128i *>(c.out);
        if constexpr (Width == 1) {
            _mm_storeu_si128(o, v);
        } else {
            const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            _mm_storeu_si128(o, _mm_unpacklo_epi16(lo, zero));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lo, zero));
            _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(hi, zero));
            _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(hi, zero));
        }
        c.in += 16;
        c.out += 16 * Width;
    }
    ascii_bytes<Width>(c, nul_is_text);
}

// Stores the first n bytes of v (n at most 16) at out, and nothing after
// them: two stores that overlap where n is not a power of two.
__attribute__((target("ssse3"))) inline void store_first_bytes(unsigned char *out, __m128i v, size_t n)
{
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    if (n >= 8) {
        // Bytes n - 8 .. n - 1 moved to the front.
        const __m128i tail = _mm_shuffle_epi8(v, _mm_add_epi8(iota, _mm_set1_epi8(static_cast<char>(n - 8))));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), v);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + n - 8), tail);
    } else if (n >= 4) {
        const __m128i tail = _mm_shuffle_epi8(v, _mm_add_epi8(iota, _mm_set1_epi8(static_cast<char>(n - 4))));
        const uint32_t head = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(tail));
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &last, 4);
    } else {
        const uint32_t head = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(head >> (8 * i));
    }
}

// The 32 ASCII bytes at in, written at out as Width-byte characters.
template <size_t Width>
__attribute__((target("avx2"))) inline void put_ascii_avx2(const unsigned char *in, __m256i v, unsigned char *out)
{
    if constexpr (Width == 1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
    } else {
        for (int i = 0; i < 4; ++i) {
            const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * i));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * i), _mm256_cvtepu8_epi32(eight));
        }
    }
}

// Thirty-two bytes at a time, four such blocks an iteration while they are
// all ASCII: the loop of a call with 4 KiB of room then ends after 32
// iterations or fewer, which the branch predictor foresees, so that the
// next call's setup overlaps its last blocks (after 128, a mispredicted
// end left that setup to run alone: 30 ns of a 4 KiB call of ASCII that
// takes 70 to convert). A shorter run of one-byte characters (ASCII
// between other characters, the common case of mixed text) with one load
// of sixteen bytes and the stores of the bytes it has.
template <size_t Width> __attribute__((target("avx2"))) inline void ascii_run_avx2(cursor &c, bool nul_is_text)
{
    const __m256i zero = _mm256_setzero_si256();
    while (c.in_left() >= 128 && c.out_left() >= 128 * Width) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.in));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.in + 32));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.in + 64));
        const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.in + 96));
        // A byte with its top bit set in any block, or (in string mode) a
        // zero byte: the least of the four at that place is zero.
        const __m256i any = _mm256_or_si256(_mm256_or_si256(v0, v1), _mm256_or_si256(v2, v3));
        unsigned stop = static_cast<unsigned>(_mm256_movemask_epi8(any));
        if (!nul_is_text) {
            const __m256i least = _mm256_min_epu8(_mm256_min_epu8(v0, v1), _mm256_min_epu8(v2, v3));
            stop |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)));
        }
        if (stop != 0) break;
        put_ascii_avx2<Width>(c.in, v0, c.out);
        put_ascii_avx2<Width>(c.in + 32, v1, c.out + 32 * Width);
        put_ascii_avx2<Width>(c.in + 64, v2, c.out + 64 * Width);
        put_ascii_avx2<Width>(c.in + 96, v3, c.out + 96 * Width);
        c.in += 128;
        c.out += 128 * Width;
    }
    while (c.in_left() >= 32 && c.out_left() >= 32 * Width) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.in));
        unsigned stop = static_cast<unsigned>(_mm256_movemask_epi8(v));
        if (!nul_is_text) stop |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
        if (stop != 0) break;
        put_ascii_avx2<Width>(c.in, v, c.out);
        c.in += 32;
        c.out += 32 * Width;
    }
    if constexpr (Width == 1) {
        while (c.in_left() >= 16 && c.out_left() >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c.in));
            unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (!nul_is_text) stop |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
            const size_t n = static_cast<size_t>(std::countr_zero(stop | 0x10000u));
            store_first_bytes(c.out, v, n);
            c.in += n;
            c.out += n;
            if (n < 16) return;
        }
    }
    ascii_bytes<Width>(c, nul_is_text);
}

#endif

} // namespace

#endif
