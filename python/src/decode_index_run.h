// The common characters of Big5 text decoded straight into a str of two
// bytes a character: ASCII but NUL, and the two-byte codes of the table,
// each with its entry of the module's direct index of the Big5-to-UCS table,
// which is exactly what the engine reads them as. The run stops in front of
// the first other character (NUL, a byte that begins no character, a lead
// byte with a bad trail or at the end of the input, a code without a row),
// which the engine then converts, so that the engine keeps every rule but
// the plain lookup.
#ifndef PYTHON_SRC_DECODE_INDEX_RUN_H
#define PYTHON_SRC_DECODE_INDEX_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encodings/big5/big5_ucs_index.h"

namespace big5py {

namespace decode_run_detail {

// The code point of the code at p (a lead byte and the byte after it), 0
// where the table has none.
inline uint16_t code_at(const unsigned char *p)
{
    return big5_ucs_index[big5_ucs_slot(p[0], p[1])];
}

// One character at p[i]: ASCII but NUL, or a two-byte code of the table
// whose both bytes are in the input. False, leaving everything as it is,
// for any other.
inline bool one_char(const unsigned char *p, size_t n, size_t &i, uint16_t *&out)
{
    const unsigned b = p[i];
    if (b < 0x80) {
        if (b == 0) return false;
        *out++ = static_cast<uint16_t>(b);
        ++i;
        return true;
    }
    if (b - 0xA1u >= 94 || i + 1 >= n) return false;
    const uint16_t cp = code_at(p + i);
    if (cp == 0) return false;
    *out++ = cp;
    i += 2;
    return true;
}

} // namespace decode_run_detail

// Decodes p[0..n) into out while each character is a common one; out has
// room for one unit a byte. Returns how many bytes it decoded, out
// advanced past the characters.
inline size_t decode_index_run(const unsigned char *p, size_t n, uint16_t *&out_ref)
{
    using decode_run_detail::code_at;
    uint16_t *out = out_ref; // a copy, which the stores through it cannot alias
    size_t i = 0;
    for (;;) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        // Runs of ASCII, sixteen bytes at a time: no byte with its top bit
        // set, none zero.
        for (; i + 16 <= n; i += 16) {
            __m128i v;
            std::memcpy(&v, p + i, 16);
            if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) != 0) break;
            const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            std::memcpy(out, &lo, 16);
            std::memcpy(out + 8, &hi, 16);
            out += 16;
        }
#endif
        while (i < n && p[i] - 1u < 0x7Fu) *out++ = p[i++];
#if defined(__SSE2__)
        // Eight codes of sixteen bytes at a time, the lead bytes checked
        // together; the codes in front of the first byte that is no lead
        // byte (ASCII, most often) one by one.
        const __m128i first_lead = _mm_set1_epi16(0xA1), last_lead = _mm_set1_epi16(93);
        const __m128i low_byte = _mm_set1_epi16(0xFF);
        while (i + 16 <= n) {
            __m128i v;
            std::memcpy(&v, p + i, 16);
            const __m128i lead = _mm_sub_epi16(_mm_and_si128(v, low_byte), first_lead);
            const __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(lead, last_lead), _mm_cmpgt_epi16(zero, lead));
            const auto bad_leads = static_cast<unsigned>(_mm_movemask_epi8(bad));
            const unsigned char *const q = p + i;
            if (bad_leads == 0) {
                const __m128i cps = _mm_set_epi16(
                    static_cast<short>(code_at(q + 14)), static_cast<short>(code_at(q + 12)),
                    static_cast<short>(code_at(q + 10)), static_cast<short>(code_at(q + 8)),
                    static_cast<short>(code_at(q + 6)), static_cast<short>(code_at(q + 4)),
                    static_cast<short>(code_at(q + 2)), static_cast<short>(code_at(q)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(cps, zero)) != 0) break;
                std::memcpy(out, &cps, 16);
                out += 8;
                i += 16;
                continue;
            }
            const unsigned good = static_cast<unsigned>(__builtin_ctz(bad_leads)) / 2;
            unsigned k = 0;
            for (; k < good; ++k) {
                const uint16_t cp = code_at(q + 2 * k);
                if (cp == 0) break;
                *out++ = cp;
            }
            i += 2 * k;
            break;
        }
#endif
        if (i >= n || !decode_run_detail::one_char(p, n, i, out)) break;
    }
    out_ref = out;
    return i;
}

} // namespace big5py

#endif
