// The block steps of the kernel of UCS-4LE to Big5 with SSE2: runs of ASCII
// sixteen characters at a time; everything else as the scalar kernel does it.
//
// Steps over any table (Table, module/accel/big5_tables.h): sse2.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_SSE2_H
#define MODULE_ACCEL_UCS4LE_BIG5_SSE2_H

#include "module/accel/ucs4le_big5/kernel.h"

#if GI_ACCEL_X86

namespace ucs4le_big5 {

namespace {

struct sse2_steps {
    static constexpr bool has_ascii_blocks = true;
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(const char_rules &, cursor &, size_t &) {}

    // Sixteen characters below 0x80 at once, while they last. NUL counts as
    // ASCII here: outside string mode it is written as the byte 0.
    __attribute__((target("sse2"))) static void ascii_blocks(cursor &c)
    {
        const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFFF80u));
        while (c.in_left() >= 64 && c.out_left() >= 16) {
            __m128i a, b, d, e;
            std::memcpy(&a, c.in, 16);
            std::memcpy(&b, c.in + 16, 16);
            std::memcpy(&d, c.in + 32, 16);
            std::memcpy(&e, c.in + 48, 16);
            __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(d, e)), high);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF) return;
            __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(d, e));
            std::memcpy(c.out, &bytes, 16);
            c.in += 64;
            c.out += 16;
        }
    }
};

} // namespace

} // namespace ucs4le_big5

#endif

#endif
