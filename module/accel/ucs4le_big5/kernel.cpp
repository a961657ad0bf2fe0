// The bulk conversion of the module's pair, UCS-4LE to Big5, for the
// characters that need nothing but a table load: ASCII (and NUL outside
// string mode), characters the Big5 table has, and characters it lacks when
// they get "?", are dropped or escaped. Everything else (byte-order marks,
// illegal and incomplete characters, transliteration, hex restoration, a
// character that does not fit) is left to the general per-character step,
// which the engine takes for the next character. Both give the same bytes,
// pointers, counts and state.

#include <algorithm>
#include <bit>
#include <cstring>

#include "encodings/ucs_common.h"
#include "module/accel/big5_index.h"
#include "module/accel/ucs4le_big5/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ucs4le_big5 {

namespace {

inline uint32_t load_le32(const unsigned char *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// What becomes of a legal character that Big5 lacks.
enum class unmappable { question_mark, drop, escape, general };

unmappable unmappable_handling(const conv_state *st)
{
    if ((st->flags & NONID_DROP) != 0) return unmappable::drop;
    if ((st->flags & NONID_TO_HEX) != 0) return unmappable::escape;
    if ((st->flags & NONID_TRANSLIT) != 0 && st->translit_fn != nullptr) return unmappable::general;
    return unmappable::question_mark;
}

// Legal UCS-4 values other than the byte-order mark.
inline bool legal_character(uint32_t v)
{
    return v != 0xFEFF && v != 0xFFFE && v != 0xFFFF && v <= 0x7FFFFFFF && (v < 0xD800 || v > 0xDFFF);
}

// "NI--" and two upper-case hex digits for each of the character's bytes.
inline void write_escape(unsigned char *out, const unsigned char *in)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        unsigned char *d = out + 6 * i;
        d[0] = 'N';
        d[1] = 'I';
        d[2] = '-';
        d[3] = '-';
        d[4] = static_cast<unsigned char>(digits[in[i] >> 4]);
        d[5] = static_cast<unsigned char>(digits[in[i] & 0xF]);
    }
}

#if defined(__SSE2__)
// Sixteen characters below 0x80 at once, while they last. NUL counts as
// ASCII here: outside string mode it is written as the byte 0.
inline void ascii_blocks(const unsigned char *&in, size_t &in_left, unsigned char *&out, size_t &out_left)
{
    const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFFF80u));
    while (in_left >= 64 && out_left >= 16) {
        __m128i a, b, c, d;
        std::memcpy(&a, in, 16);
        std::memcpy(&b, in + 16, 16);
        std::memcpy(&c, in + 32, 16);
        std::memcpy(&d, in + 48, 16);
        __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF) return;
        __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        std::memcpy(out, &bytes, 16);
        in += 64;
        in_left -= 64;
        out += 16;
        out_left -= 16;
    }
}
#endif

// Writes one character from its index entry; two bytes are stored either
// way (the caller has checked the room), the pointer advances by its length.
// The byte past a one-byte character is the next character's to overwrite.
inline void put_entry(unsigned char *&out, uint16_t e)
{
    std::memcpy(out, &e, 2);
    out += (e & BIG5_ENTRY_TWO_BYTES) != 0 ? 2 : 1;
}

// The same for the last character of a block: exactly its bytes, so that
// nothing is left past the output.
inline void put_last_entry(unsigned char *&out, uint16_t e)
{
    unsigned char b[2];
    std::memcpy(b, &e, 2);
    out[0] = b[0];
    if ((e & BIG5_ENTRY_TWO_BYTES) != 0) {
        out[1] = b[1];
        out += 2;
    } else {
        out += 1;
    }
}

// Runs of characters that are each ASCII or in the table, four at a time
// (little-endian hosts: two 8-byte loads hold the four values). Stops in
// front of the first four that are not, or when input or room runs short.
inline void char_blocks(const uint16_t *index, const unsigned char *&in, size_t &in_left, unsigned char *&out,
                        size_t &out_left)
{
    const unsigned char *p = in;
    unsigned char *o = out;
    for (;;) {
        // As many blocks as surely fit: four two-byte codes take 8 bytes.
        size_t blocks = std::min(in_left / 16, out_left / 8);
        if (blocks == 0) break;
        const unsigned char *const p0 = p;
        unsigned char *const o0 = o;
        bool stopped = false;
        for (; blocks != 0; --blocks) {
            uint32_t v0, v1, v2, v3;
            if constexpr (std::endian::native == std::endian::little) {
                uint64_t a, b;
                std::memcpy(&a, p, 8);
                std::memcpy(&b, p + 8, 8);
                if (((a | b) & 0xFFFF0000FFFF0000ull) != 0) {
                    stopped = true;
                    break;
                }
                v0 = static_cast<uint32_t>(a);
                v1 = static_cast<uint32_t>(a >> 32);
                v2 = static_cast<uint32_t>(b);
                v3 = static_cast<uint32_t>(b >> 32);
            } else {
                v0 = load_le32(p);
                v1 = load_le32(p + 4);
                v2 = load_le32(p + 8);
                v3 = load_le32(p + 12);
                if (((v0 | v1 | v2 | v3) >> 16) != 0) {
                    stopped = true;
                    break;
                }
            }
            const uint16_t e0 = index[v0], e1 = index[v1], e2 = index[v2], e3 = index[v3];
            if ((e0 & e1 & e2 & e3 & BIG5_ENTRY_TWO_BYTES) != 0) {
                // Four two-byte codes (none is missing), the common case of
                // Chinese text: their entries are the output.
                std::memcpy(o, &e0, 2);
                std::memcpy(o + 2, &e1, 2);
                std::memcpy(o + 4, &e2, 2);
                std::memcpy(o + 6, &e3, 2);
                o += 8;
            } else {
                // A zero entry (no character) makes its e - 1 wrap past 16 bits.
                if ((((e0 - 1u) | (e1 - 1u) | (e2 - 1u) | (e3 - 1u)) >> 16) != 0) {
                    stopped = true;
                    break;
                }
                put_entry(o, e0);
                put_entry(o, e1);
                put_entry(o, e2);
                put_last_entry(o, e3);
            }
            p += 16;
        }
        in_left -= static_cast<size_t>(p - p0);
        out_left -= static_cast<size_t>(o - o0);
        if (stopped) break;
    }
    in = p;
    out = o;
}

} // namespace

void convert(const gi_accel_call *call)
{
    conv_state *st = call->st;
    const unsigned char *in = *call->in;
    size_t in_left = *call->in_left;
    unsigned char *out = *call->out;
    size_t out_left = *call->out_left;
    if (in_left < 4) return;

    // The first read of a text assigns the byte order.
    auto *u = static_cast<unicode_udata *>(st->from_enc_udata);
    if (u->endianness_set == 0) {
        u->endianness_set = 1;
        u->little_endian = 1;
        u->bom_done = 1;
    }

    const bool nul_is_text = st->via_iconvstr == 0;
    const unmappable other = unmappable_handling(st);
    size_t irrev = 0;
    const unsigned char *const in0 = in;

    // Like the general step, no character is started once the room is used
    // up, not even one that would write nothing.
    const uint16_t *const index = big5_index.data();
    while (in_left >= 4 && out_left != 0) {
#if defined(__SSE2__)
        if (nul_is_text && in[0] < 0x80 && (in[1] | in[2] | in[3]) == 0) {
            ascii_blocks(in, in_left, out, out_left);
            if (in_left < 4 || out_left == 0) break;
        }
#endif
        char_blocks(index, in, in_left, out, out_left);
        if (in_left < 4 || out_left == 0) break;

        const uint32_t v = load_le32(in);
        if (const uint32_t c = big5_char_lookup(v); c != 0) {
            // A character that does not fit is left to the general step.
            const size_t len = c >= 0x80 ? 2 : 1;
            if (out_left < len) break;
            out[0] = static_cast<unsigned char>(len == 2 ? c >> 8 : c);
            if (len == 2) out[1] = static_cast<unsigned char>(c);
            out += len;
            out_left -= len;
            in += 4;
            in_left -= 4;
            continue;
        }
        if (v == 0 && nul_is_text) {
            *out++ = 0;
            out_left -= 1;
            in += 4;
            in_left -= 4;
            continue;
        }
        if (v == 0 || !legal_character(v) || other == unmappable::general) break;
        if (other == unmappable::question_mark) {
            *out++ = '?';
            out_left -= 1;
        } else if (other == unmappable::escape) {
            if (out_left < 24) break;
            write_escape(out, in);
            out += 24;
            out_left -= 24;
        }
        irrev += 4;
        in += 4;
        in_left -= 4;
    }

    if (in != in0) st->raw_len = 0;
    st->irrev_count += irrev;
    *call->in = in;
    *call->in_left = in_left;
    *call->out = out;
    *call->out_left = out_left;
}

} // namespace ucs4le_big5
