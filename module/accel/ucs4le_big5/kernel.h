// The bulk conversion of the module's pair, UCS-4LE to Big5, for the
// characters that need nothing but a table load: ASCII (and NUL outside
// string mode), characters the Big5 table has, and characters it lacks when
// they are replaced, dropped or escaped. Everything else (byte-order marks,
// illegal and incomplete characters, transliteration, a character that does
// not fit) is left to the per-character step, which the engine takes for the
// next character. Both give the same bytes, pointers, counts and state.
//
// Written once over the block steps of an instruction set (Isa, see
// scalar.cpp, sse2.cpp and avx2.cpp), which convert runs of the common
// characters, and the table it writes (Table, module/accel/big5_tables.h);
// the scalar code here owns every other rule.
#ifndef MODULE_ACCEL_UCS4LE_BIG5_KERNEL_H
#define MODULE_ACCEL_UCS4LE_BIG5_KERNEL_H

#include <algorithm>
#include <bit>
#include <cstring>

#include "encodings/UCS-4.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/accelerator.h"
#include "module/accel/big5_tables.h"
#include "module/accel/big5_unmappable.h"
#include "module/accel/kernel.h"

namespace ucs4le_big5 {

// Each kernel's file has a copy of its own, which the compiler inlines into
// its one caller.
namespace {

using accel::cursor;

inline uint32_t load_le32(const unsigned char *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Runs of characters that are each ASCII or in the table, four at a time
// (little-endian hosts: two 8-byte loads hold the four values). Stops in
// front of the first four that are not, or when input or room runs short.
template <class Table> inline void char_blocks(cursor &c)
{
    const uint16_t *const index = Table::index();
    const unsigned char *p = c.in;
    unsigned char *o = c.out;
    for (;;) {
        // As many blocks as surely fit: four two-byte codes take 8 bytes.
        size_t blocks = std::min(static_cast<size_t>(c.in_end - p) / 16, static_cast<size_t>(c.out_end - o) / 8);
        if (blocks == 0) break;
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
                big5_put_entry(o, static_cast<uint16_t>(e0));
                big5_put_entry(o, static_cast<uint16_t>(e1));
                big5_put_entry(o, static_cast<uint16_t>(e2));
                big5_put_last_entry(o, static_cast<uint16_t>(e3));
            }
            p += 16;
        }
        if (stopped) break;
    }
    c.in = p;
    c.out = o;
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
template <class Table> inline bool convert_char(const char_rules &r, cursor &c, size_t &irrev)
{
    const uint32_t v = load_le32(c.in);
    if (const uint32_t b = accel::char_lookup<Table>(v); b != 0) {
        const size_t len = b >= 0x80 ? 2 : 1;
        if (c.out_left() < len) return false;
        c.out[0] = static_cast<unsigned char>(len == 2 ? b >> 8 : b);
        if (len == 2) c.out[1] = static_cast<unsigned char>(b);
        c.out += len;
    } else if (v == 0 && r.nul_is_text) {
        *c.out++ = 0;
    } else {
        if (v == 0 || v == UCS_BYTE_ORDER_MARK || !ucs4_legal(v) || accel::step_owns<Table>(v)) return false;
        if (!put_unmappable(r.other_form, *r.other, 4, c)) return false;
        irrev += 4;
    }
    c.in += 4;
    return true;
}

// The conversion, over the block steps of Isa: Isa::ascii_blocks (when
// Isa::has_ascii_blocks) converts a run of characters below 0x80 at the
// input, stopping in front of any other, as char_blocks does for characters
// of the table; Isa::table_blocks<Table> (when Isa::has_table_blocks)
// converts runs of any characters that need no step, before char_blocks
// takes what is left at the end of the input or room.
template <class Isa, class Table> void convert(const gi_accel_call *call)
{
    conv_state *st = call->st;
    cursor c = accel::cursor_of(call);
    if (c.in_left() < 4) return;

    // The first read of a text fixes the byte order.
    ucs4le_fix_byte_order(st->from_enc_udata);

    const unmappable_writer &other = writer_for<Table>(call->nonid);
    const char_rules rules{st->via_iconvstr == 0, &other, other.how};
    size_t irrev = 0;
    const unsigned char *const in0 = c.in;

    // Like the general step, no character is started once the room is used
    // up, not even one that would write nothing.
    auto more = [&c] { return c.in_left() >= 4 && c.out_left() != 0; };
    while (more()) {
        if constexpr (Isa::has_ascii_blocks) {
            if (rules.nul_is_text && c.in[0] < 0x80 && (c.in[1] | c.in[2] | c.in[3]) == 0) {
                Isa::ascii_blocks(c);
                if (!more()) break;
            }
        }
        if constexpr (Isa::has_table_blocks) {
            Isa::template table_blocks<Table>(rules, c, irrev);
            if (!more()) break;
        }
        char_blocks<Table>(c);
        if (!more()) break;
        // A character that does not fit, and every other the step owns,
        // ends the kernel's turn.
        if (!convert_char<Table>(rules, c, irrev)) break;
    }

    if (c.in != in0) st->raw_len = 0;
    st->irrev_count += irrev;
    accel::report(call, c);
}

} // namespace
} // namespace ucs4le_big5

#endif
