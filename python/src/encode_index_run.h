// The common characters of a str of one or two bytes a character written
// straight from the str: ASCII but NUL, and the characters of the Big5
// table, each with its entry of the module's direct index, which is exactly
// what the engine writes for them. The run stops in front of the first
// character without an entry (NUL, U+FEFF, a character Big5 lacks, an
// illegal one), which the engine then converts, so that the engine keeps
// every rule but the plain lookup. A str of four bytes a character goes to
// the engine whole: the engine reads it in place.
#ifndef PYTHON_SRC_ENCODE_INDEX_RUN_H
#define PYTHON_SRC_ENCODE_INDEX_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encodings/big5/big5_index.h"

namespace big5py {

namespace index_run_detail {

#if defined(__SSE2__)
// ASCII characters but NUL from s, sixteen bytes of the str at a time,
// stored as they are (one byte each); how many.
template <typename unit>
size_t ascii_blocks(const unit *s, size_t n, unsigned char *out)
{
    constexpr size_t per_block = 16 / sizeof(unit);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + per_block <= n; i += per_block) {
        __m128i v;
        std::memcpy(&v, s + i, 16);
        if constexpr (sizeof(unit) == 1) {
            // No byte with its top bit set, none zero.
            if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) != 0) break;
            std::memcpy(out + i, &v, 16);
        } else {
            // Every unit below 0x80, none zero: the units' low bytes.
            const __m128i above = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, zero)) != 0xFFFF ||
                _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)) != 0)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(v, v));
        }
    }
    return i;
}
#endif

// How a run of blocks of characters with entries ended.
struct blocks_done {
    size_t chars;    // converted
    bool ascii_next; // the last block was ASCII alone: the ASCII blocks may go on
};

// Blocks of four characters while each has an entry, in plain C++.
template <typename unit>
blocks_done code_blocks(const unit *s, size_t n, unsigned char *&out_ref)
{
    const uint16_t *const index = big5_index.data();
    unsigned char *out = out_ref; // a copy, which the stores through it cannot alias
    size_t i = 0;
    bool ascii_next = false;
    while (i + 4 <= n) {
        const uint32_t e0 = index[s[i]], e1 = index[s[i + 1]], e2 = index[s[i + 2]], e3 = index[s[i + 3]];
        // A zero entry (no character) makes its e - 1 wrap past 16 bits.
        if ((((e0 - 1u) | (e1 - 1u) | (e2 - 1u) | (e3 - 1u)) >> 16) != 0) break;
        big5_put_entry(out, static_cast<uint16_t>(e0));
        big5_put_entry(out, static_cast<uint16_t>(e1));
        big5_put_entry(out, static_cast<uint16_t>(e2));
        big5_put_entry(out, static_cast<uint16_t>(e3));
        i += 4;
        if (((e0 | e1 | e2 | e3) & BIG5_ENTRY_TWO_BYTES) == 0) {
            ascii_next = true;
            break;
        }
    }
    out_ref = out;
    return {i, ascii_next};
}

#if defined(__x86_64__) || defined(__i386__)
// The same for a str of two bytes a character, eight characters a block,
// their entries in one vector, packed by a shuffle (encode_index_run.cpp), where
// the CPU has SSSE3 (ssse3_supported, asked once).
bool ssse3_supported();
blocks_done code_blocks_ssse3(const uint16_t *s, size_t n, unsigned char *&out);
#endif

} // namespace index_run_detail

// Converts s[0..n) into out while every character has an index entry; out
// has room for two bytes a character. Returns how many characters it
// converted, out advanced past their bytes.
template <typename unit>
size_t index_run(const unit *s, size_t n, unsigned char *&out_ref)
{
    static_assert(sizeof(unit) <= 2);
    using namespace index_run_detail;
    unsigned char *out = out_ref;
#if defined(__x86_64__) || defined(__i386__)
    const bool ssse3 = sizeof(unit) == 2 && ssse3_supported();
#endif
    size_t i = 0;
    for (;;) {
#if defined(__SSE2__)
        const size_t ascii = ascii_blocks(s + i, n - i, out);
        i += ascii;
        out += ascii;
#endif
        blocks_done b{};
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (sizeof(unit) == 2) {
            if (ssse3) b = code_blocks_ssse3(s + i, n - i, out);
        }
        if (!ssse3)
#endif
            b = code_blocks(s + i, n - i, out);
        i += b.chars;
        if (b.ascii_next) continue;
        // The last few characters, or those of the block in front of the
        // one without an entry.
        const uint16_t *const index = big5_index.data();
        for (; i < n; ++i) {
            const uint16_t e = index[s[i]];
            if (e == 0) break;
            big5_put_entry(out, e);
        }
        out_ref = out;
        return i;
    }
}

} // namespace big5py

#endif
