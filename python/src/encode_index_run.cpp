/*
 * Converts 16-bit characters to Big5 eight at a time on x86: each is looked up in big5_index, and
 * a byte shuffle chosen by which entries are one byte long closes the gaps between them. The
 * shuffles are tabulated at compile time. The block loop stops early at a character without an
 * entry or after a block of one-byte entries, and returns how far it got.
 */
#include "python/src/encode_index_run.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace big5py::index_run_detail {

namespace {

// For each set of one-byte entries among eight (bit k: entry k is one
// byte), the shuffle that moves the entries' bytes together: both bytes of
// a two-byte entry, the first of a one-byte one, zeros after.
struct entry_shuffles {
    alignas(16) unsigned char of[256][16];
};

constexpr entry_shuffles make_entry_shuffles()
{
    entry_shuffles s{};
    for (unsigned one_byte = 0; one_byte < 256; ++one_byte) {
        unsigned o = 0;
        for (unsigned k = 0; k < 8; ++k) {
            s.of[one_byte][o++] = static_cast<unsigned char>(2 * k);
            // With only entry 0 one byte (one_byte 1) the row is 0, 2, 3 up to 15, then one 0x80,
            // which the shuffle turns into a zero byte.
            if ((one_byte >> k & 1) == 0) s.of[one_byte][o++] = static_cast<unsigned char>(2 * k + 1);
        }
        while (o < 16) s.of[one_byte][o++] = 0x80;
    }
    return s;
}

alignas(64) constexpr entry_shuffles ENTRY_SHUFFLES = make_entry_shuffles();

} // namespace

bool ssse3_supported()
{
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

__attribute__((target("ssse3,popcnt"))) blocks_done code_blocks_ssse3(const uint16_t *s, size_t n,
                                                                      unsigned char *&out_ref)
{
    const uint16_t *const index = big5_index.data();
    unsigned char *out = out_ref;
    const __m128i zero = _mm_setzero_si128();
    const __m128i two_bytes = _mm_set1_epi16(static_cast<short>(BIG5_ENTRY_TWO_BYTES));
    size_t i = 0;
    bool ascii_next = false;
    for (; i + 8 <= n; i += 8) {
        const __m128i e = _mm_set_epi16(
            static_cast<short>(index[s[i + 7]]), static_cast<short>(index[s[i + 6]]),
            static_cast<short>(index[s[i + 5]]), static_cast<short>(index[s[i + 4]]),
            static_cast<short>(index[s[i + 3]]), static_cast<short>(index[s[i + 2]]),
            static_cast<short>(index[s[i + 1]]), static_cast<short>(index[s[i]]));
        // Nothing of this block is written yet, so i and out still agree at its start.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(e, zero)) != 0) break;
        const __m128i one_byte = _mm_cmpeq_epi16(_mm_and_si128(e, two_bytes), zero);
        // Packing against zero keeps the mask within 0 to 255, the rows of the table.
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(one_byte, zero)));
        __m128i shuffle;
        std::memcpy(&shuffle, ENTRY_SHUFFLES.of[mask], 16);
        // Stores 16 bytes whatever the mask, so out needs two bytes of room for each character
        // left.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(e, shuffle));
        out += 16 - static_cast<size_t>(__builtin_popcount(mask));
        if (mask == 0xFF) {
            // The break skips the loop's own increment.
            i += 8;
            ascii_next = true;
            break;
        }
    }
    out_ref = out;
    return {i, ascii_next};
}

} // namespace big5py::index_run_detail
#endif
