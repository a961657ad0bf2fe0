// The block steps of the kernel of UCS-4LE to Big5 with AVX2: sixteen
// characters a block, any mix of ASCII and the table's two-byte codes, with
// the characters the table lacks replaced, dropped or escaped inside the
// block loop; runs of ASCII thirty-two characters at a time. Compiled for
// AVX2 by target attributes on its functions, not by a flag for the file, so
// that nothing it shares with the other kernels through a header is.
//
// A block's index entries are loaded one by one (gathers are slower on the
// CPUs we measured), each inserted from memory into a vector, one block
// before the block is converted. Two-byte codes and missing entries are
// found by compares; the empty second bytes of one-byte characters are
// squeezed out by a byte shuffle from a table of 256, eight characters a
// half. A block's bytes are stored once the next block is known to follow,
// with stores that may reach past them, which that block overwrites; the
// last block of a turn is stored exactly, so that nothing is written past
// the output. A block with anything else in it, or at the end of the room,
// leaves the loop for odd_block, which returns to it.
//
// Steps over any table (Table, module/accel/big5_tables.h): avx2.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_AVX2_H
#define MODULE_ACCEL_UCS4LE_BIG5_AVX2_H

#include <array>

#include "module/accel/ucs4le_big5/kernel.h"

#if GI_ACCEL_X86

namespace ucs4le_big5 {

namespace {

constexpr size_t BLOCK_CHARS = 16;
constexpr size_t BLOCK_BYTES = 4 * BLOCK_CHARS;
// The most a block writes, sixteen two-byte codes, and the room its stores
// take.
constexpr size_t BLOCK_ROOM = 2 * BLOCK_CHARS;
// Blocks of one-byte characters in a row that end the blocks for the loop of
// ASCII.
constexpr unsigned ASCII_RUN_BLOCKS = 4;

// For each set of two-byte codes among eight characters (bit i: character i),
// the shuffle that keeps each character's first byte and the second byte of
// the two-byte ones, in order; what is left of the 16 bytes is zero.
using shuffle_row = std::array<unsigned char, 16>;
constexpr std::array<shuffle_row, 256> make_squeeze()
{
    std::array<shuffle_row, 256> t{};
    for (unsigned two = 0; two < 256; ++two) {
        size_t k = 0;
        for (unsigned i = 0; i < 8; ++i) {
            t[two][k++] = static_cast<unsigned char>(2 * i);
            if ((two >> i & 1) != 0) t[two][k++] = static_cast<unsigned char>(2 * i + 1);
        }
        while (k < 16) t[two][k++] = 0x80;
    }
    return t;
}
alignas(16) constexpr std::array<shuffle_row, 256> squeeze = make_squeeze();
static_assert(squeeze[0][7] == 14 && squeeze[0][8] == 0x80 && squeeze[0xFF][15] == 15 && squeeze[0x81][2] == 2 &&
              squeeze[0x81][8] == 14 && squeeze[0x81][9] == 15 && squeeze[0x81][10] == 0x80);

// A block's bytes: the squeezed halves side by side in one vector, the
// first low_len bytes long, the whole len (16 to 32; 0: no block).
struct squeezed {
    __m256i v;
    size_t low_len = 0;
    size_t len = 0;
};

// Copies n bytes, from sizeof(T) to twice that, exactly: a T at each end.
template <class T> inline void copy_ends(unsigned char *to, const unsigned char *from, size_t n)
{
    T head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes (at most 32) exactly, by two stores that may overlap.
__attribute__((target("avx2"))) inline void copy_short(unsigned char *to, const unsigned char *from, size_t n)
{
    if (n >= 16) {
        copy_ends<__m128i>(to, from, n);
    } else if (n >= 8) {
        copy_ends<uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_ends<uint32_t>(to, from, n);
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// Stores b at o as two 16-byte halves, the second reaching up to 8 bytes
// past the block.
__attribute__((target("avx2"))) inline void put_wide(unsigned char *o, const squeezed &b)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm256_castsi256_si128(b.v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + b.low_len), _mm256_extracti128_si256(b.v, 1));
}

// Stores exactly the block's bytes at o.
__attribute__((target("avx2"))) inline void put_exact(unsigned char *o, const squeezed &b)
{
    if (b.len == 0) return;
    alignas(16) unsigned char bytes[48];
    put_wide(bytes, b);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_load_si128(reinterpret_cast<const __m128i *>(bytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + b.len - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + b.len - 16)));
}

// Stores the first n bytes of the block at o.
__attribute__((target("avx2"))) inline void put_first(unsigned char *o, const squeezed &b, size_t n)
{
    alignas(16) unsigned char bytes[48];
    put_wide(bytes, b);
    copy_short(o, bytes, n);
}

// Runs of ASCII, 32 characters at a time, while they last: characters
// below 0x80, but NUL in string mode, where it is the step's.
__attribute__((target("avx2"))) void ascii_run(bool nul_is_text, cursor &cur)
{
    const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFFFF80u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const unsigned char *p = cur.in;
    unsigned char *o = cur.out;
    size_t blocks = std::min(cur.in_left() / 128, cur.out_left() / 32);
    for (; blocks != 0; --blocks) {
        const auto *q = reinterpret_cast<const __m256i *>(p);
        const __m256i a = _mm256_loadu_si256(q), b = _mm256_loadu_si256(q + 1);
        const __m256i c = _mm256_loadu_si256(q + 2), d = _mm256_loadu_si256(q + 3);
        if (!_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)), high)) break;
        if (!nul_is_text) {
            const __m256i nul = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(a, zero), _mm256_cmpeq_epi32(b, zero)),
                                                _mm256_or_si256(_mm256_cmpeq_epi32(c, zero), _mm256_cmpeq_epi32(d, zero)));
            if (!_mm256_testz_si256(nul, nul)) break;
        }
        // Packing works within halves: the dwords come out a0-3 b0-3 c0-3
        // d0-3 a4-7 b4-7 c4-7 d4-7.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), _mm256_permutevar8x32_epi32(bytes, order));
        p += 128;
        o += 32;
    }
    cur.in = p;
    cur.out = o;
}

// The index entries of the sixteen characters at q, by the low half of each
// value (a value above it is found in the block's vector and its entry not
// used). Each half of the vector is built by word inserts straight from the
// index, so that the loads and inserts are all the work: entries stored one
// by one to the stack and read back as one vector cost a quarter more.
__attribute__((target("avx2"), always_inline)) inline __m256i entries_of(const uint16_t *index,
                                                                        const unsigned char *q)
{
    auto at = [index, q](size_t i) {
        uint16_t low;
        std::memcpy(&low, q + 4 * i, 2);
        return index[low];
    };
    __m128i low = _mm_cvtsi32_si128(at(0)), high = _mm_cvtsi32_si128(at(8));
    low = _mm_insert_epi16(low, at(1), 1);
    high = _mm_insert_epi16(high, at(9), 1);
    low = _mm_insert_epi16(low, at(2), 2);
    high = _mm_insert_epi16(high, at(10), 2);
    low = _mm_insert_epi16(low, at(3), 3);
    high = _mm_insert_epi16(high, at(11), 3);
    low = _mm_insert_epi16(low, at(4), 4);
    high = _mm_insert_epi16(high, at(12), 4);
    low = _mm_insert_epi16(low, at(5), 5);
    high = _mm_insert_epi16(high, at(13), 5);
    low = _mm_insert_epi16(low, at(6), 6);
    high = _mm_insert_epi16(high, at(14), 6);
    low = _mm_insert_epi16(low, at(7), 7);
    high = _mm_insert_epi16(high, at(15), 7);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Bit i set where the value of 32-bit lane i has no bit above the low 16.
__attribute__((target("avx2"))) inline unsigned below_16_bits(__m256i x)
{
    const __m256i high = _mm256_and_si256(x, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u)));
    return static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(high, _mm256_setzero_si256()))));
}

// The lanes of the 16-bit mask bits as a vector: -1 in lane i where bit i
// is set (lane_bits holds 1 << i in lane i).
__attribute__((target("avx2"))) inline __m256i lanes_of(unsigned bits, __m256i lane_bits)
{
    return _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_set1_epi16(static_cast<short>(bits)), lane_bits), lane_bits);
}

// The bytes of sixteen entries, of which those in the bits of two (mask
// bits 8-15 for entries 0-7, 24-31 for 8-15) are two-byte codes.
__attribute__((target("avx2,popcnt"))) inline squeezed squeeze_block(__m256i e, unsigned mask)
{
    const unsigned two_low = mask >> 8 & 0xFF, two_high = mask >> 24;
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(&squeeze[two_low]))),
        _mm_load_si128(reinterpret_cast<const __m128i *>(&squeeze[two_high])), 1);
    squeezed b{_mm256_shuffle_epi8(e, shuffle)};
    b.low_len = 8 + static_cast<unsigned>(__builtin_popcount(two_low));
    b.len = 16 + static_cast<unsigned>(__builtin_popcount(mask & 0xFF00FF00u));
    return b;
}

// The most bytes that one character the table lacks is written as: the
// escape of its four bytes with the longest prefix and digits.
constexpr size_t MOST_SUBSTITUTE =
    4 * (sizeof(gi_substitutes::prefix) + 2 * sizeof(gi_substitutes::digit[0]));

// Writes the block at q, whose bytes are b but for one byte (skipped) for
// each character in apart, each of which is converted by the scalar rules
// in its place; two: the two-byte codes (bit i: character i). The room
// (from c.out) holds the block with the longest substitute for each
// character set apart. Returns the characters done: all sixteen unless one
// of those set apart is the step's; c.in is the caller's to set from it.
template <class Table>
__attribute__((target("avx2,popcnt"))) unsigned write_apart(const squeezed &b, unsigned two, unsigned apart,
                                                           const char_rules &r, const unsigned char *q, cursor &c,
                                                           size_t &irrev)
{
    alignas(16) unsigned char bytes[48];
    put_wide(bytes, b);
    size_t from = 0;
    for (unsigned s = apart; s != 0; s &= s - 1) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(s));
        const size_t at = i + static_cast<size_t>(__builtin_popcount(two & ((1u << i) - 1)));
        copy_short(c.out, bytes + from, at - from);
        c.out += at - from;
        c.in = q + 4 * i;
        if (!convert_char<Table>(r, c, irrev)) return i;
        from = at + 1;
    }
    copy_short(c.out, bytes + from, b.len - from);
    c.out += b.len - from;
    return BLOCK_CHARS;
}

// Why the blocks stopped: in front of a run of ASCII, or of anything else
// (a character for the step, the end of the input or of the room).
enum class stopped { at_ascii, other };

// The constants of the blocks.
struct block_constants {
    __m256i zero, above_16_bits, lane_bits, replacement;
    bool replace_here; // the replacement is one byte that reads as a one-byte character

    __attribute__((target("avx2"))) explicit block_constants(const char_rules &r)
        : zero(_mm256_setzero_si256()), above_16_bits(_mm256_set1_epi32(static_cast<int>(0xFFFF0000u))),
          lane_bits(_mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                      static_cast<short>(0x8000))),
          replacement(_mm256_set1_epi16(static_cast<short>(r.other->byte))),
          replace_here(r.other_form == unmappable_writer::form::one_byte && r.other->byte < 0x80)
    {
    }
};

// Per 16-bit lane of the entries: -1 where the entry is a two-byte code
// (the top bit of its first byte).
__attribute__((target("avx2"))) inline __m256i two_byte(__m256i e)
{
    return _mm256_srai_epi16(_mm256_slli_epi16(e, 8), 15);
}

// The masks of a block from its entries, packed to bytes within halves:
// bits 0-7 the missing entries (0) and 8-15 the two-byte codes among
// characters 0-7, bits 16-31 the same for 8-15.
__attribute__((target("avx2"))) inline unsigned block_mask(__m256i e, __m256i zero)
{
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(_mm256_cmpeq_epi16(e, zero), two_byte(e))));
}

// The characters of a block that are not in the table (mask as from
// block_mask; wide: some value is above 16 bits), but NUL outside string
// mode, which is written as the byte 0, its entry: those that get the
// replacement of one byte in the block, and those set apart, for the
// scalar rules.
struct odd_lanes {
    unsigned replaced = 0;
    unsigned apart = 0;
};

template <class Table>
__attribute__((target("avx2"))) inline odd_lanes odd_lanes_of(const block_constants &k, const char_rules &r,
                                                              const unsigned char *q, __m256i a, __m256i b,
                                                              unsigned mask, bool wide)
{
    unsigned special = (mask & 0xFF) | (mask >> 8 & 0xFF00);
    if (wide) special |= ~(below_16_bits(a) | below_16_bits(b) << 8) & 0xFFFF;
    odd_lanes lanes;
    for (unsigned s = special; s != 0; s &= s - 1) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(s));
        const uint32_t v = load_le32(q + 4 * i);
        if (v == 0 && r.nul_is_text) continue;
        const bool replace =
            k.replace_here && v != 0 && v != UCS_BYTE_ORDER_MARK && ucs4_legal(v) && !accel::step_owns<Table>(v);
        (replace ? lanes.replaced : lanes.apart) |= 1u << i;
    }
    return lanes;
}

// Where the blocks of a turn stand: the cursor (its output the next byte
// to write), the bytes of the last block (not stored yet), and the bytes of
// characters the table lacks.
struct walk {
    cursor c;
    squeezed pending;
    size_t irrev;
};

// A block that the loop of plain blocks leaves: one with characters that
// are not in the table or are above 16 bits, or at the end of the room, at
// q, its entries e. Stores the last block's bytes exactly, then converts
// the block: NUL outside string mode is written as the byte 0, its entry; a
// replacement of one byte takes the place of the entry; any other character
// is set apart: the block is written around it, and it by the scalar rules,
// which may end the turn in front of it. At the end of the room, as many
// characters as fit. Returns the characters done: all sixteen unless it
// stopped in front of one for the step or the end of the room.
template <class Table>
__attribute__((target("avx2,popcnt"), noinline)) unsigned odd_block(walk &w, const block_constants &k,
                                                                  const char_rules &r, __m256i e,
                                                                  const unsigned char *q)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 32));
    unsigned mask = block_mask(e, k.zero);
    put_exact(w.c.out, w.pending);
    w.c.out += w.pending.len;
    w.pending = squeezed{k.zero};
    const size_t room = w.c.out_left();

    const odd_lanes odd = odd_lanes_of<Table>(k, r, q, a, b, mask, !_mm256_testz_si256(_mm256_or_si256(a, b), k.above_16_bits));
    const unsigned replaced = odd.replaced, apart = odd.apart;
    e = _mm256_blendv_epi8(e, k.replacement, lanes_of(replaced, k.lane_bits));
    // One byte for each character set apart, skipped.
    e = _mm256_andnot_si256(lanes_of(apart, k.lane_bits), e);
    mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(two_byte(e), two_byte(e))));
    const squeezed block = squeeze_block(e, mask);
    const unsigned two = (mask >> 8 & 0xFF) | (mask >> 16 & 0xFF00);

    unsigned done = 0;
    if (apart != 0) {
        if (room >= block.len + MOST_SUBSTITUTE * static_cast<size_t>(__builtin_popcount(apart))) {
            done = write_apart<Table>(block, two, apart, r, q, w.c, w.irrev);
            w.irrev += 4 * static_cast<size_t>(__builtin_popcount(replaced & ((1u << done) - 1)));
        } else {
            // Near the end of the room: character by character.
            w.c.in = q;
            while (done < BLOCK_CHARS && w.c.out_left() != 0 && convert_char<Table>(r, w.c, w.irrev)) ++done;
        }
        return done;
    }
    if (room >= BLOCK_ROOM) {
        w.pending = block;
        done = BLOCK_CHARS;
    } else {
        size_t bytes = 0;
        while (done < BLOCK_CHARS && bytes + 1 + (two >> done & 1) <= room) bytes += 1 + (two >> done++ & 1);
        put_first(w.c.out, block, bytes);
        w.c.out += bytes;
    }
    w.irrev += 4 * static_cast<size_t>(__builtin_popcount(replaced & ((1u << done) - 1)));
    return done;
}

template <class Table>
__attribute__((target("avx2,popcnt"))) stopped mixed_blocks(const char_rules &r, cursor &cur, size_t &irrev)
{
    const uint16_t *const index = Table::index();
    const size_t blocks = cur.in_left() / BLOCK_BYTES;
    if (blocks == 0) return stopped::other;
    const unsigned char *const p0 = cur.in;
    const unsigned char *const last = p0 + (blocks - 1) * BLOCK_BYTES;
    unsigned char *const out_end = cur.out_end;
    unsigned char *o = cur.out;

    // The entries of the next block, loaded while this one is converted.
    __m256i next = entries_of(index, p0);

    const block_constants c(r);
    squeezed pending{c.zero}; // the bytes of the last block, not stored yet
    stopped why = stopped::other;
    unsigned ascii_blocks = 0;
    const unsigned char *q = p0;
    for (;; q += BLOCK_BYTES) {
        __m256i e = next;
        if (q != last) next = entries_of(index, q + BLOCK_BYTES);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 32));
        unsigned mask = block_mask(e, c.zero);
        const bool wide = !_mm256_testz_si256(_mm256_or_si256(a, b), c.above_16_bits);
        const bool room = static_cast<size_t>(out_end - o) - pending.len >= BLOCK_ROOM;
        bool odd = false;
        if ((mask & 0x00FF00FFu) != 0 || wide || !room) [[unlikely]] {
            // Characters the table lacks that get a replacement of one byte
            // (and NUL outside string mode) stay in the loop; any other
            // leaves it for odd_block.
            odd = !room || !c.replace_here;
            const odd_lanes lanes = odd ? odd_lanes{} : odd_lanes_of<Table>(c, r, q, a, b, mask, wide);
            odd = odd || lanes.apart != 0;
            if (!odd) {
                e = _mm256_blendv_epi8(e, c.replacement, lanes_of(lanes.replaced, c.lane_bits));
                irrev += 4 * static_cast<size_t>(__builtin_popcount(lanes.replaced));
                mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(two_byte(e), two_byte(e))));
            }
        }
        if (odd) [[unlikely]] {
            walk w{{q, cur.in_end, o, out_end}, pending, 0};
            const unsigned done = odd_block<Table>(w, c, r, e, q);
            o = w.c.out;
            pending = w.pending;
            irrev += w.irrev;
            if (done < BLOCK_CHARS) {
                cur.in = q + 4 * done;
                cur.out = o;
                return stopped::other;
            }
            ascii_blocks = 0;
            if (q == last) break;
            continue;
        }
        // Sixteen characters of the table or ASCII.
        put_wide(o, pending);
        o += pending.len;
        pending = squeeze_block(e, mask);
        // Blocks of one-byte characters only, one after the other: a run of
        // ASCII, which its own loop converts faster. Real text has many
        // short ones, which the blocks take as they come.
        ascii_blocks = (mask & 0xFF00FF00u) == 0 ? ascii_blocks + 1 : 0;
        if (ascii_blocks == ASCII_RUN_BLOCKS) {
            why = stopped::at_ascii;
            break;
        }
        if (q == last) break;
    }
    q += BLOCK_BYTES;
    put_exact(o, pending);
    o += pending.len;
    cur.in = q;
    cur.out = o;
    return why;
}

struct avx2_steps {
    static constexpr bool has_ascii_blocks = false; // table_blocks has them
    static void ascii_blocks(cursor &) {}

    // Runs of ASCII, then blocks of any characters that need no step, for
    // as long as they follow each other.
    static constexpr bool has_table_blocks = true;
    template <class Table> static void table_blocks(const char_rules &r, cursor &c, size_t &irrev)
    {
        do {
            ascii_run(r.nul_is_text, c);
        } while (mixed_blocks<Table>(r, c, irrev) == stopped::at_ascii);
    }
};

} // namespace

} // namespace ucs4le_big5

#endif

#endif
