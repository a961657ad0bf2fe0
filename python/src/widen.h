// A str's characters as the engine reads them: UCS-4 values in
// little-endian byte order. A str stores one, two or four bytes per
// character (whichever its widest character needs); the narrower forms are
// widened a piece at a time into a buffer of the caller's.
#ifndef PYTHON_SRC_WIDEN_H
#define PYTHON_SRC_WIDEN_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace big5py {

inline uint32_t to_little_endian(uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) return v;
    return __builtin_bswap32(v);
}

// dst[i] = src[i] for n characters of one or two bytes each.
template <typename unit>
void widen(const unit *src, size_t n, uint32_t *dst)
{
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        const __m128i zero = _mm_setzero_si128();
        if constexpr (sizeof(unit) == 2) {
            for (; i + 8 <= n; i += 8) {
                __m128i v;
                std::memcpy(&v, src + i, 16);
                const __m128i lo = _mm_unpacklo_epi16(v, zero), hi = _mm_unpackhi_epi16(v, zero);
                std::memcpy(dst + i, &lo, 16);
                std::memcpy(dst + i + 4, &hi, 16);
            }
        } else {
            for (; i + 16 <= n; i += 16) {
                __m128i v;
                std::memcpy(&v, src + i, 16);
                const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
                const __m128i a = _mm_unpacklo_epi16(lo, zero), b = _mm_unpackhi_epi16(lo, zero);
                const __m128i c = _mm_unpacklo_epi16(hi, zero), d = _mm_unpackhi_epi16(hi, zero);
                std::memcpy(dst + i, &a, 16);
                std::memcpy(dst + i + 4, &b, 16);
                std::memcpy(dst + i + 8, &c, 16);
                std::memcpy(dst + i + 12, &d, 16);
            }
        }
    }
#endif
    for (; i < n; ++i) dst[i] = to_little_endian(src[i]);
}

// The same for four-byte characters, which a little-endian host reads in
// place (nothing is copied: the result is src itself).
inline const uint32_t *widen(const uint32_t *src, size_t n, uint32_t *dst)
{
    if constexpr (std::endian::native == std::endian::little) return src;
    for (size_t i = 0; i < n; ++i) dst[i] = to_little_endian(src[i]);
    return dst;
}

// The index of the first of the n characters that equals c, or n.
template <typename unit>
size_t find_char(const unit *s, size_t n, unit c)
{
    size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(unit) == 2 || sizeof(unit) == 4);
    const __m128i wanted = sizeof(unit) == 2 ? _mm_set1_epi16(static_cast<short>(c)) : _mm_set1_epi32(static_cast<int>(c));
    constexpr size_t per_vector = 16 / sizeof(unit);
    for (; i + 2 * per_vector <= n; i += 2 * per_vector) {
        __m128i a, b;
        std::memcpy(&a, s + i, 16);
        std::memcpy(&b, s + i + per_vector, 16);
        const __m128i hits = sizeof(unit) == 2 ? _mm_or_si128(_mm_cmpeq_epi16(a, wanted), _mm_cmpeq_epi16(b, wanted))
                                               : _mm_or_si128(_mm_cmpeq_epi32(a, wanted), _mm_cmpeq_epi32(b, wanted));
        if (_mm_movemask_epi8(hits) != 0) break;
    }
#endif
    for (; i < n; ++i)
        if (s[i] == c) return i;
    return n;
}

} // namespace big5py

#endif
