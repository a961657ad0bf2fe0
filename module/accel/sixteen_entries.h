// Sixteen 16-bit table entries loaded one by one into the lanes of a
// vector: where the entries' places are known in general registers or in
// memory, these loads beat a gather on the CPUs we measured. Four chains of
// four inserts, so that the loads of one chain wait for little.
#ifndef MODULE_ACCEL_SIXTEEN_ENTRIES_H
#define MODULE_ACCEL_SIXTEEN_ENTRIES_H

#include <cstddef>

#include "module/accel/kernel.h"

#if GI_ACCEL_X86

namespace accel {

// entry(0) .. entry(15), lane i holding entry(i).
template <class Entry>
__attribute__((target(GI_AVX512_TARGET), always_inline)) inline __m256i sixteen_entries(Entry entry)
{
    __m128i q0 = _mm_cvtsi32_si128(entry(0)), q1 = _mm_cvtsi32_si128(entry(4));
    __m128i q2 = _mm_cvtsi32_si128(entry(8)), q3 = _mm_cvtsi32_si128(entry(12));
    q0 = _mm_insert_epi16(q0, entry(1), 1);
    q1 = _mm_insert_epi16(q1, entry(5), 1);
    q2 = _mm_insert_epi16(q2, entry(9), 1);
    q3 = _mm_insert_epi16(q3, entry(13), 1);
    q0 = _mm_insert_epi16(q0, entry(2), 2);
    q1 = _mm_insert_epi16(q1, entry(6), 2);
    q2 = _mm_insert_epi16(q2, entry(10), 2);
    q3 = _mm_insert_epi16(q3, entry(14), 2);
    q0 = _mm_insert_epi16(q0, entry(3), 3);
    q1 = _mm_insert_epi16(q1, entry(7), 3);
    q2 = _mm_insert_epi16(q2, entry(11), 3);
    q3 = _mm_insert_epi16(q3, entry(15), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(q0, q1)), _mm_unpacklo_epi64(q2, q3), 1);
}

} // namespace accel

#endif // GI_ACCEL_X86

#endif // MODULE_ACCEL_SIXTEEN_ENTRIES_H
