// The block steps of the kernel of UTF-8 to Big5 with AVX-512: blocks of any
// mix of ASCII and three-byte characters of the table, converted without a
// branch on the mix; runs of ASCII as the AVX2 steps take them; everything
// else as the scalar kernel does it. Compiled for AVX-512 by target
// attributes on its functions, not by a flag for the file.
//
// A block reads 64 bytes and takes the characters whose lead is in its
// first 48 (its stride), sixteen three-byte characters at most. The masks of
// its bytes (ASCII, continuation, lead E1-EF) say where its characters are:
// their three bytes are squeezed side by side (compress), decoded by two
// byte permutes into sixteen code points, whose index entries are loaded one
// by one (each inserted from memory: a gather was slower). The output is the
// block's bytes less the third byte of each character (compress), with each
// entry expanded over its lead and the byte after it, written by a masked
// store: exactly the bytes written, none past them.
//
// Where the input and room allow, the blocks are at a fixed stride
// (stride_blocks): the last character of one may reach two bytes into the
// next, which skips them, so that no block's place waits for the one
// before, and the code points are found three blocks ahead of their
// entries. Near the ends, and from the first character that breaks the
// forms, the blocks start where the last one's characters end; a block
// that is not all of the forms stops in front of its first character that
// breaks them, or that the table lacks, or that the input or the room cuts
// (its load is masked at the end of the input). A block there that is
// sixteen characters from its first byte takes a shorter way (hanzi_block).
//
// Steps over any table (Table, module/accel/big5_tables.h): avx512.cpp
// instantiates them for Big5's, a variant of Big5 for its own.
#ifndef MODULE_ACCEL_UTF8_BIG5_AVX512_H
#define MODULE_ACCEL_UTF8_BIG5_AVX512_H

#include <algorithm>
#include <array>
#include <bit>

#include "module/accel/sixteen_entries.h"
#include "module/accel/utf8_big5/kernel.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

namespace {

// A block: the bytes it reads, and the stride in which its characters start;
// its last may reach two bytes past it.
constexpr size_t BLOCK = 64;
constexpr size_t BLOCK_LEADS = 16;
constexpr size_t STRIDE = 3 * BLOCK_LEADS;
constexpr uint64_t OWN_BYTES = (uint64_t{1} << STRIDE) - 1;
// The bytes past the stride that a character of the block reaches.
constexpr uint64_t REACH_BYTES = uint64_t{3} << STRIDE;

// The byte permutes that decode sixteen three-byte characters side by side
// (character k at bytes 3k, 3k + 1, 3k + 2) into 16-bit lanes: the first
// gives b0 << 8 | b1, the second b2 (twice; its high byte is masked off).
using permute_row = std::array<unsigned char, 64>;
constexpr permute_row make_permute(bool first_two)
{
    permute_row t{};
    for (size_t k = 0; k < BLOCK_LEADS; ++k) {
        t[2 * k] = static_cast<unsigned char>(first_two ? 3 * k + 1 : 3 * k + 2);
        t[2 * k + 1] = static_cast<unsigned char>(first_two ? 3 * k : 3 * k + 2);
    }
    return t;
}
alignas(64) constexpr permute_row lead_and_second = make_permute(true);
alignas(64) constexpr permute_row third = make_permute(false);
static_assert(lead_and_second[0] == 1 && lead_and_second[1] == 0 && lead_and_second[31] == 45 && third[30] == 47);

// The code points of the sixteen three-byte characters whose bytes are
// side by side in seqs (lanes past them: U+0000), (b0 & 0x0F) << 12 |
// (b1 & 0x3F) << 6 | (b2 & 0x3F), stored at cps by two stores of sixteen
// bytes, from which loads of two bytes can be forwarded (a store of 32
// bytes, and extracts, were slower).
__attribute__((target(GI_AVX512_TARGET))) inline void store_code_points(uint16_t *cps, __m512i seqs)
{
    const __m512i first_two = _mm512_permutexvar_epi8(_mm512_load_si512(lead_and_second.data()), seqs);
    const __m512i last = _mm512_permutexvar_epi8(_mm512_load_si512(third.data()), seqs);
    const __m256i x = _mm512_castsi512_si256(first_two), y = _mm512_castsi512_si256(last);
    // b0 << 12 and b1 << 6 leave b0's high bits past the lane.
    const __m256i cp = _mm256_ternarylogic_epi32(
        _mm256_and_si256(_mm256_slli_epi16(x, 4), _mm256_set1_epi16(static_cast<short>(0xF000))),
        _mm256_and_si256(_mm256_slli_epi16(x, 6), _mm256_set1_epi16(0x0FC0)),
        _mm256_and_si256(y, _mm256_set1_epi16(0x3F)), 0xFE);
    _mm_store_si128(reinterpret_cast<__m128i *>(cps), _mm256_castsi256_si128(cp));
    _mm_store_si128(reinterpret_cast<__m128i *>(cps + 8), _mm256_extracti128_si256(cp, 1));
}

// The index entries of the sixteen code points at cps.
__attribute__((target(GI_AVX512_TARGET))) inline __m256i entries_at(const uint16_t *index, const uint16_t *cps)
{
    return accel::sixteen_entries([&](size_t i) { return index[cps[i]]; });
}

// The index entries of the sixteen characters whose bytes are side by side
// in seqs (lanes past them: the entry of U+0000, 0). The code points go
// through memory, kept there by the empty asm (the compiler would turn the
// loads into extracts).
__attribute__((target(GI_AVX512_TARGET))) inline __m256i entries_of(const uint16_t *index, __m512i seqs)
{
    alignas(32) uint16_t cps[BLOCK_LEADS];
    store_code_points(cps, seqs);
    __asm__("" : "+m"(cps));
    return entries_at(index, cps);
}

// Per byte of a block of sixteen three-byte characters: what to take from it
// and the bound below which the difference lies, for a lead E1-EF and a
// continuation 80-BF.
using form_row = std::array<unsigned char, 64>;
constexpr form_row make_hanzi_form(bool base)
{
    form_row t{};
    for (size_t i = 0; i < STRIDE; ++i)
        t[i] = static_cast<unsigned char>(i % 3 == 0 ? (base ? 0xE1 : 15) : (base ? 0x80 : 0x40));
    return t;
}
alignas(64) constexpr form_row hanzi_base = make_hanzi_form(true);
alignas(64) constexpr form_row hanzi_bound = make_hanzi_form(false);

// The entry of the three-byte character at q, whose code point,
// (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F), is one bit extract
// from its bytes in a word; four bytes there.
__attribute__((target(GI_AVX512_TARGET), always_inline)) inline uint16_t entry_at(const uint16_t *index,
                                                                                const unsigned char *q)
{
    uint32_t w;
    std::memcpy(&w, q, 4);
    return index[_pext_u32(__builtin_bswap32(w), 0x0F3F3F00)];
}

// The entries of the sixteen three-byte characters at q (52 bytes there).
__attribute__((target(GI_AVX512_TARGET))) inline __m256i hanzi_entries(const uint16_t *index,
                                                                      const unsigned char *q)
{
    return accel::sixteen_entries([&](size_t i) __attribute__((target(GI_AVX512_TARGET), always_inline)) {
        return entry_at(index, q + 3 * i);
    });
}

// Where a block stops that cannot take all of its characters, from its bad
// bytes (not 0): in front of the character of the first, which starts there
// or at a lead one or two bytes before it.
__attribute__((target(GI_AVX512_TARGET))) inline size_t stop_of(uint64_t bad, uint64_t lead)
{
    const unsigned f = static_cast<unsigned>(std::countr_zero(bad));
    const uint64_t below = _bzhi_u64(~uint64_t{0}, f);
    const uint64_t cut = lead & below & ~(below >> 2);
    return std::min<size_t>(f, static_cast<size_t>(std::countr_zero(cut)));
}

// Writes the first len bytes of v at o, and nothing past them.
__attribute__((target(GI_AVX512_TARGET))) inline void put_first(unsigned char *o, __m512i v, size_t len)
{
    _mm512_mask_storeu_epi8(o, _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(len)), v);
}

// How many input bytes a block takes whose bytes in bad (at least one) are
// not of the forms or whose first character the table lacks is at missing
// (0: none; bit k: the k-th lead's entry is not a two-byte code).
__attribute__((target(GI_AVX512_TARGET))) inline size_t taken_of(uint64_t bad, uint64_t lead, unsigned missing)
{
    const size_t n = bad != 0 ? stop_of(bad, lead) : BLOCK;
    if (missing == 0) return n;
    const uint64_t first = _pdep_u64(uint64_t{1} << std::countr_zero(missing), lead);
    return std::min<size_t>(n, static_cast<size_t>(std::countr_zero(first)));
}

// The constants of the blocks.
struct block_constants {
    __m512i e1, below_c0, hanzi_base, hanzi_bound;
    __m256i two;

    __attribute__((target(GI_AVX512_TARGET))) block_constants()
        : e1(_mm512_set1_epi8(static_cast<char>(0xE1))), below_c0(_mm512_set1_epi8(static_cast<char>(0xC0))),
          hanzi_base(_mm512_load_si512(utf8_big5::hanzi_base.data())),
          hanzi_bound(_mm512_load_si512(utf8_big5::hanzi_bound.data())), two(_mm256_set1_epi16(BIG5_ENTRY_TWO_BYTES))
    {
    }
};

// Converts the block v at p to o when it is sixteen three-byte characters
// of the table, the common case of Chinese text, which it says: the form
// checked by one compare, each code point taken from the input by a bit
// extract (a third faster than the decode of the vector, whose code points
// would have to leave it one by one), the entries stored at once. The
// caller has checked that the block and room for it are there.
__attribute__((target(GI_AVX512_TARGET))) inline bool hanzi_block(const uint16_t *index,
                                                                 const block_constants &k, __m512i v,
                                                                 const unsigned char *p, unsigned char *o)
{
    if (_mm512_mask_cmplt_epu8_mask(OWN_BYTES, _mm512_sub_epi8(v, k.hanzi_base), k.hanzi_bound) != OWN_BYTES)
        return false;
    const __m256i e = hanzi_entries(index, p);
    if (_mm256_cmpeq_epi16_mask(_mm256_and_si256(e, k.two), k.two) != 0xFFFF) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), e);
    return true;
}

// What a block of any mix did: the bytes it took and wrote, and whether it
// took every character that starts in its stride.
struct block_done {
    size_t in, out;
    bool whole;
};

// The bytes E1-EF in the stride of the block v: the leads of its
// three-byte characters, if it is of the forms.
__attribute__((target(GI_AVX512_TARGET))) inline __mmask64 leads_of(const block_constants &k, __m512i v)
{
    return _mm512_mask_cmplt_epu8_mask(OWN_BYTES, _mm512_sub_epi8(v, k.e1), _mm512_set1_epi8(15));
}

// Converts the block v (of which avail bytes are input there and room; lead:
// leads_of) to o: the characters that start in its stride, or those in
// front of the first that it cannot take.
__attribute__((target(GI_AVX512_TARGET))) inline block_done mixed_block(const uint16_t *index,
                                                                       const block_constants &k, __m512i v,
                                                                       __mmask64 lead, size_t avail,
                                                                       bool nul_is_text, unsigned char *o)
{
    const __mmask64 ascii = _mm512_mask_cmpgt_epi8_mask(OWN_BYTES, v, _mm512_set1_epi8(-1));
    const __mmask64 expected = _kor_mask64(_kshiftli_mask64(lead, 1), _kshiftli_mask64(lead, 2));
    const __mmask64 kept = _kor_mask64(ascii, _kor_mask64(lead, _kshiftli_mask64(lead, 1)));
    // The entries, for the leads before they are known to be characters.
    const __m256i e = entries_of(index, _mm512_maskz_compress_epi8(_kor_mask64(expected, lead), v));
    const __m512i out = _mm512_mask_expand_epi8(_mm512_maskz_compress_epi8(kept, v), _pext_u64(lead | lead << 1, kept),
                                                _mm512_castsi256_si512(e));
    // The bytes that are not what the leads say, or not there, in the
    // stride and where its characters reach.
    const __mmask64 cont = _mm512_cmplt_epi8_mask(v, k.below_c0);
    uint64_t bad = ~(ascii | cont | lead) | (cont ^ expected) | ~_bzhi_u64(~uint64_t{0}, static_cast<unsigned>(avail));
    if (!nul_is_text) bad |= _mm512_testn_epi8_mask(v, v);
    bad &= OWN_BYTES | (expected & REACH_BYTES);
    const unsigned two_bytes = _mm256_cmpeq_epi16_mask(_mm256_and_si256(e, k.two), k.two);
    const unsigned missing = ~two_bytes & _bzhi_u32(~0u, static_cast<unsigned>(std::popcount(lead)));
    if ((bad | missing) != 0) [[unlikely]] {
        const size_t n = taken_of(bad, lead, missing);
        const size_t len = static_cast<size_t>(std::popcount(_bzhi_u64(kept, static_cast<unsigned>(n))));
        put_first(o, out, len);
        return {n, len, false};
    }
    const size_t len = static_cast<size_t>(std::popcount(kept));
    put_first(o, out, len);
    return {STRIDE + static_cast<size_t>(std::popcount(expected & REACH_BYTES)), len, true};
}

// Stores at cps the code points of the characters whose leads are in the
// stride of the block at q (64 bytes there).
__attribute__((target(GI_AVX512_TARGET))) inline void code_points_ahead(const block_constants &k,
                                                                       const unsigned char *q, uint16_t *cps)
{
    const __m512i v = _mm512_loadu_si512(q);
    const uint64_t leads = _cvtmask64_u64(leads_of(k, v));
    store_code_points(cps, _mm512_maskz_compress_epi8(leads | leads << 1 | leads << 2, v));
}

// Blocks at a fixed stride from p, of any mix of ASCII and three-byte
// characters of the table: each takes the characters whose lead is in its
// stride, the last of them reaching up to two bytes into the next block,
// which skips them (carry: those bytes). As no block's place waits for the
// masks of the one before and no branch depends on the mix, blocks overlap
// in the CPU. The code points are found AHEAD blocks before their entries
// are loaded, so that those loads read them from the cache rather than
// wait for them to be forwarded from a store just made (which made a block
// half again as slow). Stops in front of a block without a lead, or one
// that holds anything else (which the caller's blocks then take from its
// first character), or when 64 bytes of room, or the input the blocks
// ahead read, are not there; p and o are then where it stopped.
__attribute__((target(GI_AVX512_TARGET))) inline void stride_blocks(const uint16_t *index, const block_constants &k,
                                                                   bool nul_is_text, const cursor &c,
                                                                   const unsigned char *&p, unsigned char *&o)
{
    constexpr size_t AHEAD = 3, RING = 4;
    constexpr ptrdiff_t READ = BLOCK + AHEAD * STRIDE;
    // The ends in locals: the compiler would load them again after each store.
    const unsigned char *const in_end = c.in_end;
    const unsigned char *const out_end = c.out_end;
    if (in_end - p < READ) return;
    alignas(32) uint16_t cps[RING][BLOCK_LEADS];
    for (size_t i = 0; i < AHEAD; ++i) code_points_ahead(k, p + i * STRIDE, cps[i]);
    const unsigned char *q = p;
    unsigned char *w = o;
    uint64_t carry = 0;
    for (size_t n = 0; in_end - q >= READ && out_end - w >= static_cast<ptrdiff_t>(BLOCK); ++n) {
        code_points_ahead(k, q + AHEAD * STRIDE, cps[(n + AHEAD) % RING]);
        // Kept in memory (the compiler would turn the loads into extracts).
        __asm__("" : "+m"(cps));
        const __m512i v = _mm512_loadu_si512(q);
        const uint64_t leads = _cvtmask64_u64(leads_of(k, v));
        if (leads == 0) break;
        const uint64_t expected = leads << 1 | leads << 2;
        const uint64_t non_ascii = _cvtmask64_u64(_mm512_movepi8_mask(v));
        const uint64_t cont = _cvtmask64_u64(_mm512_cmplt_epi8_mask(v, k.below_c0));
        // Past the carry, the bytes that are not what the leads say.
        uint64_t bad = (non_ascii ^ (leads | expected | carry)) | ((expected | carry) & ~cont);
        if (!nul_is_text) bad |= _cvtmask64_u64(_mm512_testn_epi8_mask(v, v));
        bad &= OWN_BYTES | (expected & REACH_BYTES);
        const __m256i e = entries_at(index, cps[n % RING]);
        const unsigned two_bytes = _mm256_cmpeq_epi16_mask(_mm256_and_si256(e, k.two), k.two);
        const unsigned missing = ~two_bytes & _bzhi_u32(~0u, static_cast<unsigned>(std::popcount(leads)));
        if ((bad | missing) != 0) break;
        // Each entry over its lead and the byte after it, then the block
        // less the third bytes.
        const uint64_t kept = (~non_ascii & OWN_BYTES) | leads | leads << 1;
        const __m512i out =
            _mm512_maskz_compress_epi8(kept, _mm512_mask_expand_epi8(v, leads | leads << 1, _mm512_castsi256_si512(e)));
        const size_t len = static_cast<size_t>(std::popcount(kept));
        put_first(w, out, len);
        w += len;
        q += STRIDE;
        carry = expected >> STRIDE;
    }
    p = q + std::popcount(carry);
    o = w;
}

struct avx512_steps {
    __attribute__((target("avx2"))) static void ascii_run(cursor &c, bool nul_is_text)
    {
        ascii_run_avx2<1>(c, nul_is_text);
    }

    // Blocks, each where the last one's characters end, until one stops in
    // front of what it cannot take, the caller's: a character that is not
    // ASCII or a three-byte character with a lead E1-EF (E0, two- and
    // four-byte sequences, stray continuations, NUL in string mode), one
    // the table lacks, one the input or the room cuts; or until a block
    // without a lead, a run of ASCII that the caller's runs take faster.
    static constexpr bool has_table_blocks = true;
    template <class Table>
    __attribute__((target(GI_AVX512_TARGET))) static void table_blocks(cursor &c, bool nul_is_text)
    {
        const uint16_t *const index = Table::index();
        const block_constants k;
        const unsigned char *p = c.in;
        unsigned char *o = c.out;
        for (;;) {
            stride_blocks(index, k, nul_is_text, c, p, o);
            const size_t left = static_cast<size_t>(c.in_end - p);
            const size_t avail = std::min({left, static_cast<size_t>(c.out_end - o), BLOCK});
            const __m512i v = left >= BLOCK
                                  ? _mm512_loadu_si512(p)
                                  : _mm512_maskz_loadu_epi8(_bzhi_u64(~uint64_t{0}, static_cast<unsigned>(left)), p);
            if (avail == BLOCK && hanzi_block(index, k, v, p, o)) {
                p += STRIDE;
                o += 2 * BLOCK_LEADS;
                continue;
            }
            const __mmask64 lead = leads_of(k, v);
            if (lead == 0) break;
            const block_done d = mixed_block(index, k, v, lead, avail, nul_is_text, o);
            p += d.in;
            o += d.out;
            if (!d.whole) break;
        }
        c.in = p;
        c.out = o;
    }
};

// The run of a kernel with these steps: the conversion to the Big5
// variant whose writing table is Table, compiled for AVX-512.
template <class Table>
__attribute__((target(GI_AVX512_TARGET))) void avx512_run(const gi_accel_call *call)
{
    convert<avx512_steps, Table>(call);
}

} // namespace

} // namespace utf8_big5

#endif

#endif
