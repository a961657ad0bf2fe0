// The block steps of the kernel of UTF-8 to Big5 with AVX2: blocks of eight
// three-byte characters of the table while the text is all hanzi; windows of
// thirty-two bytes of any mix of ASCII and three-byte characters where it is
// not; longer runs of ASCII thirty-two bytes at a time; everything else as
// the scalar kernel does it. The kernel is compiled for AVX2 by a target
// attribute on its functions, not by a flag for the file, so that nothing
// this file shares with the others through a header is.
//
// A block is eight lanes of 32 bits, one character each, decoded and checked
// at once; its index entries are loaded one by one (faster than a gather)
// and stored as one vector. A window is checked and decoded as a whole: the
// masks of its ASCII, lead and continuation bytes say whether every
// character in it is one of the two forms and where the last whole one
// ends; the code point of a three-byte character is worked out at every byte
// position at once. Its bytes are squeezed by a byte shuffle from a table of
// 256, eight bytes at a time, leaving out the third byte of each three-byte
// character, and stored; then each lead's entry is stored over the lead and
// the byte after it. So text that goes from ASCII to hanzi and back within a
// few characters takes no branch for it. A window's stores reach up to eight
// bytes past its bytes, which the next window overwrites; when the windows
// end, the bytes past the output are put back as they were, from loads made
// before any store reached them. A window without ASCII goes back to the
// blocks, which take a run of hanzi faster.
//
// Steps over any table (Table, module/accel/big5_tables.h): avx2.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UTF8_BIG5_AVX2_H
#define MODULE_ACCEL_UTF8_BIG5_AVX2_H

#include <array>
#include <bit>

#include "module/accel/utf8_big5/kernel.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

namespace {

constexpr size_t WINDOW = 32;
// The window's decode reads the two bytes after it, so that a character
// that starts in it is decoded whole.
constexpr size_t WINDOW_READ = WINDOW + 2;
// The most three-byte characters that end in a window.
constexpr size_t MOST_LEADS = WINDOW / 3;
// The room a window's stores take, and the loads of the bytes there before
// them: the window and the reach of the last eight-byte store.
constexpr size_t WINDOW_ROOM = WINDOW + 8;

// For each set of bytes to drop among eight (bit i: byte i), the positions of
// the bytes kept, in order; the rest is zero.
using squeeze_row = std::array<unsigned char, 8>;
constexpr std::array<squeeze_row, 256> make_squeeze()
{
    std::array<squeeze_row, 256> t{};
    for (unsigned drop = 0; drop < 256; ++drop) {
        size_t k = 0;
        for (unsigned i = 0; i < 8; ++i)
            if ((drop >> i & 1) == 0) t[drop][k++] = static_cast<unsigned char>(i);
    }
    return t;
}
alignas(8) constexpr std::array<squeeze_row, 256> squeeze = make_squeeze();
static_assert(squeeze[0][7] == 7 && squeeze[0x04][2] == 3 && squeeze[0x24][4] == 6 && squeeze[0x24][5] == 7 &&
              squeeze[0xFF][0] == 0);

// Writes the window's bytes that are kept (drop: bit i for byte i of
// those to leave out) at o: four stores of eight bytes, the last reaching up
// to eight bytes past them.
__attribute__((target("avx2,popcnt"))) inline void put_squeezed(unsigned char *o, __m256i v, uint32_t drop)
{
    auto row = [](uint32_t d) {
        uint64_t r;
        std::memcpy(&r, squeeze[d & 0xFF].data(), 8);
        return static_cast<long long>(r);
    };
    // The rows of the second group of each half pick from its bytes 8-15.
    const __m128i second = _mm_set_epi64x(0x0808080808080808, 0);
    const __m128i low_order = _mm_add_epi8(_mm_set_epi64x(row(drop >> 8), row(drop)), second);
    const __m128i high_order = _mm_add_epi8(_mm_set_epi64x(row(drop >> 24), row(drop >> 16)), second);
    const __m256i s = _mm256_shuffle_epi8(v, _mm256_set_m128i(high_order, low_order));
    const __m128i low = _mm256_castsi256_si128(s), high = _mm256_extracti128_si256(s, 1);
    const size_t l0 = 8 - static_cast<size_t>(std::popcount(drop & 0xFF));
    const size_t l1 = 8 - static_cast<size_t>(std::popcount(drop >> 8 & 0xFF));
    const size_t l2 = 8 - static_cast<size_t>(std::popcount(drop >> 16 & 0xFF));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), low);
    _mm_storeh_pd(reinterpret_cast<double *>(o + l0), _mm_castsi128_pd(low));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + l0 + l1), high);
    _mm_storeh_pd(reinterpret_cast<double *>(o + l0 + l1 + l2), _mm_castsi128_pd(high));
}

// A window's bytes as its masks say (bit i: byte i): the ASCII bytes, the
// leads of three-byte characters, the bytes of the whole characters in it
// (n, in_window: a character the window cuts is the next window's), the
// bytes left out of its output (the third byte of each three-byte
// character, and all past n) and the bytes it writes (len).
struct window {
    uint32_t ascii, lead;
    size_t n;
    uint32_t in_window, drop;
    size_t len;
};

// Classifies the window v: false when it holds anything but ASCII and
// three-byte characters of the forms Big5 may have (a two- or four-byte
// sequence, an illegal or overlong one, a lead E0, NUL in string mode) or is
// all ASCII (the caller's runs of ASCII).
__attribute__((target("avx2,bmi,popcnt"))) inline bool classify(__m256i v, bool nul_is_text, window &w)
{
    const __m256i cont_below = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i three = _mm256_set1_epi8(static_cast<char>(0xE0));
    w.ascii = ~static_cast<uint32_t>(_mm256_movemask_epi8(v));
    if (w.ascii == 0xFFFFFFFF) return false;
    // 0x80-0xBF: below 0xC0 as signed bytes, where ASCII is above.
    const uint32_t cont = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(cont_below, v)));
    w.lead = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xF0))), three)));
    // E0 leads the overlong forms (and U+0800-U+0FFF, which Big5 lacks); NUL
    // ends the text in string mode.
    uint32_t odd = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, three)));
    if (!nul_is_text)
        odd |= static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    // Every byte ASCII, a lead or a continuation; exactly two continuations
    // after each lead.
    if (cont != (w.lead << 1 | w.lead << 2) || (w.ascii | cont | w.lead) != 0xFFFFFFFF || odd != 0) return false;
    const uint32_t cut = w.lead & 0xC0000000;
    w.n = cut != 0 ? static_cast<size_t>(std::countr_zero(cut)) : WINDOW;
    w.in_window = w.n == WINDOW ? 0xFFFFFFFF : (uint32_t{1} << w.n) - 1;
    w.drop = (w.lead << 2 & w.in_window) | ~w.in_window;
    w.len = WINDOW - static_cast<size_t>(std::popcount(w.drop));
    return true;
}

// The code point of a three-byte character at every byte position of the
// window at p, (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F), the high
// bits of b0 shifted out of the 16-bit lane, into cps.
__attribute__((target("avx2"))) inline void decode(const unsigned char *p, uint16_t *cps)
{
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    for (size_t half = 0; half < 2; ++half) {
        const unsigned char *q = p + 16 * half;
        const __m256i b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)));
        const __m256i b1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 1)));
        const __m256i b2 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 2)));
        const __m256i cp = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(_mm256_and_si256(b1, low6), 6)),
            _mm256_and_si256(b2, low6));
        // Two stores of sixteen bytes: the loads of two that follow are
        // forwarded from them, which one store of 32 bytes measured slower
        // for.
        auto *to = reinterpret_cast<__m128i *>(cps + 16 * half);
        _mm_store_si128(to, _mm256_castsi256_si128(cp));
        _mm_store_si128(to + 1, _mm256_extracti128_si256(cp, 1));
    }
}

// Stores the window v at o: its ASCII bytes (and the leads' first two
// bytes) squeezed, then each lead's entry over its first two: the k-th
// lead, at i, goes to i - k. The loads past the last lead read the entry of
// U+4E00 (cps past the window) and write it past the window's bytes, within
// the eight bytes its stores may reach. False when a character of it is one
// the table lacks (or a surrogate), which is the caller's with the window.
__attribute__((target("avx2,bmi,popcnt"))) inline bool store(const uint16_t *index, const window &w, __m256i v,
                                                             const uint16_t *cps, unsigned char *o)
{
    put_squeezed(o, v, w.drop);
    uint64_t leads = (w.lead & w.in_window) | 0xFFFFFFFF00000000;
    uint16_t all = 0xFFFF;
    // Unrolled, each store's place is a constant off i: a third fewer
    // instructions in the window, which measured faster.
#pragma GCC unroll 10
    for (size_t k = 0; k < MOST_LEADS; ++k) {
        const size_t i = static_cast<size_t>(std::countr_zero(leads));
        const uint16_t e = index[cps[i]];
        std::memcpy(o + i - k, &e, 2);
        all &= e;
        leads &= leads - 1;
    }
    return (all & BIG5_ENTRY_TWO_BYTES) != 0;
}

struct avx2_steps {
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
    // ends the blocks. True when the blocks end at one with another form
    // (ASCII most often), for the windows.
    __attribute__((target("avx2"))) static bool hanzi_blocks(const uint16_t *index, cursor &c)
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
            if (formed == 0xFF) {
                alignas(32) uint32_t cps[8];
                _mm256_store_si256(reinterpret_cast<__m256i *>(cps), cp);
                // The entries, loaded one by one (faster here than a
                // gather) and each inserted into the vector from memory
                // (a fifth faster than putting them side by side in general
                // registers first); a code point is below 0x10000.
                __m128i codes = _mm_cvtsi32_si128(index[cps[0]]);
                codes = _mm_insert_epi16(codes, index[cps[1]], 1);
                codes = _mm_insert_epi16(codes, index[cps[2]], 2);
                codes = _mm_insert_epi16(codes, index[cps[3]], 3);
                codes = _mm_insert_epi16(codes, index[cps[4]], 4);
                codes = _mm_insert_epi16(codes, index[cps[5]], 5);
                codes = _mm_insert_epi16(codes, index[cps[6]], 6);
                codes = _mm_insert_epi16(codes, index[cps[7]], 7);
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
                return false;
            }
            return true;
        }
        return false;
    }

    // Windows of ASCII and three-byte characters of the table, until one
    // holds anything else (classify) or a character the table lacks, or is
    // all ASCII, or input or room runs short. True when they end after a
    // window without ASCII, for the blocks. A window's stores reach past its
    // bytes into the next window's, so the caller's bytes there are loaded
    // before each window is stored and put back when the windows end.
    __attribute__((target("avx2,bmi,popcnt"))) static bool mixed_windows(const uint16_t *index, cursor &c,
                                                                          bool nul_is_text)
    {
        if (c.in_left() < WINDOW_READ || c.out_left() < WINDOW_ROOM) return false;
        // The code point at each byte position of the window; past them,
        // one the table has, for the loads that find no more leads.
        alignas(32) uint16_t cps[WINDOW + 32];
        _mm256_store_si256(reinterpret_cast<__m256i *>(cps + WINDOW), _mm256_set1_epi16(0x4E00));
        _mm256_store_si256(reinterpret_cast<__m256i *>(cps + WINDOW + 16), _mm256_set1_epi16(0x4E00));
        const unsigned char *p = c.in;
        unsigned char *o = c.out;
        // The caller's bytes at o, o + 8 and on, before a window's stores:
        // the first eight at o are those of the window before, at its length
        // less eight (or, before the first window, those at o).
        __m256i before_bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(o));
        size_t before_len = 8;
        bool stored = false;
        __m256i bytes_after = _mm256_setzero_si256();
        bool put_after = false;
        bool hanzi_next = false;
        window w;
        for (;;) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            if (!classify(v, nul_is_text, w)) break;
            decode(p, cps);
            bytes_after = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(o + 8));
            stored = true;
            if (!store(index, w, v, cps, o)) {
                put_after = true;
                break;
            }
            before_bytes = bytes_after;
            before_len = w.len;
            p += w.n;
            o += w.len;
            if ((w.ascii & w.in_window) == 0) {
                hanzi_next = true;
                break;
            }
            if (c.in_end - p < static_cast<ptrdiff_t>(WINDOW_READ) ||
                c.out_end - o < static_cast<ptrdiff_t>(WINDOW_ROOM))
                break;
        }
        // The bytes past the output as they were.
        if (put_after) _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 8), bytes_after);
        if (stored) {
            alignas(32) unsigned char was[WINDOW];
            _mm256_store_si256(reinterpret_cast<__m256i *>(was), before_bytes);
            std::memcpy(o, was + before_len - 8, 8);
        }
        c.in = p;
        c.out = o;
        return hanzi_next;
    }

    // Blocks while the text is all hanzi, windows while it is mixed.
    static constexpr bool has_table_blocks = true;
    template <class Table>
    __attribute__((target("avx2,bmi,popcnt"))) static void table_blocks(cursor &c, bool nul_is_text)
    {
        const uint16_t *const index = Table::index();
        while (hanzi_blocks(index, c) && mixed_windows(index, c, nul_is_text)) {
        }
    }
};

// The run of a kernel with these steps: the conversion to the Big5
// variant whose writing table is Table, compiled for AVX2.
template <class Table>
__attribute__((target("avx2,bmi,popcnt"))) void avx2_run(const gi_accel_call *call)
{
    convert<avx2_steps, Table>(call);
}

} // namespace

} // namespace utf8_big5

#endif

#endif
