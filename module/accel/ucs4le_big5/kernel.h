// The bulk conversion of the module's pair, UCS-4LE to Big5, for the
// characters that need nothing but a table load: ASCII (and NUL outside
// string mode), characters the Big5 table has, and characters it lacks when
// they are replaced, dropped or escaped. Everything else (byte-order marks,
// illegal and incomplete characters, transliteration, a character that does
// not fit) is left to the per-character step, which the engine takes for the
// next character. Both give the same bytes, pointers, counts and state.
//
// Written once over the block steps of an instruction set (Isa, see
// scalar.cpp and sse2.cpp), which convert runs of the common characters;
// the scalar code here owns every other rule.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_KERNEL_H
#define MODULE_ACCEL_UCS4LE_BIG5_KERNEL_H

#include <algorithm>
#include <bit>
#include <cstring>

#include "encodings/BIG5.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/accelerator.h"
#include "module/accel/big5_index.h"
#include "module/accel/big5_unmappable.h"

namespace ucs4le_big5 {

// Each kernel's file has a copy of its own, which the compiler inlines into
// its one caller.
namespace {

inline uint32_t load_le32(const unsigned char *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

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
    // Without a branch on the length, which mixed text would mispredict: the
    // second store is the second byte of a two-byte code, else the first
    // byte again.
    const size_t second = (e & BIG5_ENTRY_TWO_BYTES) != 0 ? 1 : 0;
    out[0] = b[0];
    out[second] = b[second];
    out += 1 + second;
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
            const uint32_t e0 = index[v0], e1 = index[v1], e2 = index[v2], e3 = index[v3];
            if ((e0 & e1 & e2 & e3 & BIG5_ENTRY_TWO_BYTES) != 0) {
                // Four two-byte codes (none is missing), the common case of
                // Chinese text: their entries are the output, in one store.
                if constexpr (std::endian::native == std::endian::little) {
                    const uint64_t codes = uint64_t{e0} | uint64_t{e1} << 16 | uint64_t{e2} << 32 | uint64_t{e3} << 48;
                    std::memcpy(o, &codes, 8);
                } else {
                    const uint16_t codes[4] = {static_cast<uint16_t>(e0), static_cast<uint16_t>(e1),
                                               static_cast<uint16_t>(e2), static_cast<uint16_t>(e3)};
                    std::memcpy(o, codes, 8);
                }
                o += 8;
            } else {
                // A zero entry (no character) makes its e - 1 wrap past 16 bits.
                if ((((e0 - 1u) | (e1 - 1u) | (e2 - 1u) | (e3 - 1u)) >> 16) != 0) {
                    stopped = true;
                    break;
                }
                put_entry(o, static_cast<uint16_t>(e0));
                put_entry(o, static_cast<uint16_t>(e1));
                put_entry(o, static_cast<uint16_t>(e2));
                put_last_entry(o, static_cast<uint16_t>(e3));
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

// What every character that the blocks leave costs in one call: how NUL is
// read (nul_is_text: outside string mode, where it is the byte 0) and how a
// character that the table lacks is written.
struct char_rules {
    bool nul_is_text;
    const unmappable_writer *other;
    unmappable_writer::form other_form; // other->how, where no store can change it
};

// Converts the one character at in as the per-character step would, or
// returns false, converting nothing, when it is the step's: NUL in string
// mode, the byte-order mark, an illegal value, a character the table lacks
// that the call transliterates, a character without room. The caller has
// checked that four input bytes and some room are left; irrev counts the
// bytes of the characters the table lacks.
inline bool convert_char(const char_rules &r, const unsigned char *&in, size_t &in_left, unsigned char *&out,
                         size_t &out_left, size_t &irrev)
{
    const uint32_t v = load_le32(in);
    if (const uint32_t c = big5_char_lookup(v); c != 0) {
        const size_t len = c >= 0x80 ? 2 : 1;
        if (out_left < len) return false;
        out[0] = static_cast<unsigned char>(len == 2 ? c >> 8 : c);
        if (len == 2) out[1] = static_cast<unsigned char>(c);
        out += len;
        out_left -= len;
    } else if (v == 0 && r.nul_is_text) {
        *out++ = 0;
        out_left -= 1;
    } else {
        if (v == 0 || v == UCS_BYTE_ORDER_MARK || !ucs4_legal(v)) return false;
        if (!put_unmappable(r.other_form, *r.other, in, 4, out, out_left)) return false;
        irrev += 4;
    }
    in += 4;
    in_left -= 4;
    return true;
}

// The conversion, over the block steps of Isa: Isa::ascii_blocks (when
// Isa::has_ascii_blocks) converts a run of characters below 0x80 at the
// input, stopping in front of any other, as char_blocks does for characters
// of the table; Isa::table_blocks (when Isa::has_table_blocks) converts runs
// of any characters that need no step, before char_blocks takes what is left
// at the end of the input or room.
template <class Isa> void convert(const gi_accel_call *call)
{
    conv_state *st = call->st;
    const unsigned char *in = *call->in;
    size_t in_left = *call->in_left;
    unsigned char *out = *call->out;
    size_t out_left = *call->out_left;
    if (in_left < 4) return;

    // The first read of a text assigns the byte order.
    auto *u = static_cast<unicode_udata *>(st->from_enc_udata);
    if (u->endianness_set == 0) ucs4le_assign_byte_order(u);

    const unmappable_writer &other = writer_for(call->nonid);
    const char_rules rules{st->via_iconvstr == 0, &other, other.how};
    size_t irrev = 0;
    const unsigned char *const in0 = in;

    // Like the general step, no character is started once the room is used
    // up, not even one that would write nothing.
    const uint16_t *const index = big5_index.data();
    while (in_left >= 4 && out_left != 0) {
        if constexpr (Isa::has_ascii_blocks) {
            if (rules.nul_is_text && in[0] < 0x80 && (in[1] | in[2] | in[3]) == 0) {
                Isa::ascii_blocks(in, in_left, out, out_left);
                if (in_left < 4 || out_left == 0) break;
            }
        }
        if constexpr (Isa::has_table_blocks) {
            Isa::table_blocks(index, rules, in, in_left, out, out_left, irrev);
            if (in_left < 4 || out_left == 0) break;
        }
        char_blocks(index, in, in_left, out, out_left);
        if (in_left < 4 || out_left == 0) break;
        // A character that does not fit, and every other the step owns,
        // ends the kernel's turn.
        if (!convert_char(rules, in, in_left, out, out_left, irrev)) break;
    }

    if (in != in0) st->raw_len = 0;
    st->irrev_count += irrev;
    *call->in = in;
    *call->in_left = in_left;
    *call->out = out;
    *call->out_left = out_left;
}

} // namespace
} // namespace ucs4le_big5

#endif
