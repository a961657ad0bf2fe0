// The bulk conversion of the pairs that read Big5 (Big5 to UCS-4LE, Big5 to
// UTF-8), for the characters that need nothing but a table load: ASCII (and
// NUL outside string mode) and the two-byte codes of the table. Everything
// else (a byte that begins no character, a lead byte with a bad trail or at
// the end of the input, a code without a row, a character that does not
// fit) is left to the per-character step, which the engine takes for the
// next character. Both give the same bytes, pointers, counts and state.
//
// Written once over the target (Target: ucs4le_target or utf8_target), the
// block steps of an instruction set (Isa: scalar.h, sse2.h, avx2.h here) and
// the codes it reads (Table, a big5_ucs_table: big5_ucs_index.h); each pair's
// <isa>.cpp instantiates it (module/accel/big5_ucs4le/, big5_utf8/). The
// code here owns every other rule. Every store is of bytes the call reports
// written.
#ifndef MODULE_ACCEL_BIG5_READING_KERNEL_H
#define MODULE_ACCEL_BIG5_READING_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/UCS-4.h"
#include "encodings/big5/big5_ucs_index.h"
#include "generic_iconv/accelerator.h"
#include "module/accel/ascii_runs.h"
#include "module/accel/kernel.h"

namespace big5_reading {

// Each kernel's file has a copy of its own, which the compiler inlines into
// its one caller.
namespace {

// UCS-4LE: four bytes a character, the byte order fixed at the first
// character written, as the encoding's writer fixes it.
struct ucs4le_target {
    static constexpr size_t ascii_width = 4;
    static constexpr size_t max_len = 4;
    // Whether the kernel writes this state's characters: a byte order that
    // is not yet fixed, or little-endian.
    static bool takes(const conv_state *st) { return ucs4le_reads_as_le(st->to_enc_udata) != 0; }
    static void wrote(conv_state *st) { ucs4le_fix_byte_order(st->to_enc_udata); }
    static size_t length(uint32_t) { return 4; }
    static void put(unsigned char *o, uint32_t cp)
    {
        const unsigned char le[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                                     static_cast<unsigned char>(cp >> 16), 0};
        std::memcpy(o, le, 4);
    }
};

// UTF-8: every code point of a table takes two or three bytes, four beyond
// the BMP.
struct utf8_target {
    static constexpr size_t ascii_width = 1;
    static constexpr size_t max_len = 4;
    static bool takes(const conv_state *) { return true; }
    static void wrote(conv_state *) {}
    static size_t length(uint32_t cp) { return cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }
    static void put(unsigned char *o, uint32_t cp)
    {
        if (cp < 0x800) {
            o[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
            o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp >= 0x10000) {
            o[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
            o[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
            o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            o[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
            o[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
    }
};

// Runs of two-byte codes of the table, one at a time. Stops in front of the
// first other character (ASCII among them), or when input or room runs
// short.
template <class Target, const big5_ucs_table &Table> inline void table_codes(cursor &c)
{
    const uint16_t *const codes = Table.codes;
    const unsigned char *p = c.in;
    unsigned char *o = c.out;
    while (c.in_end - p >= 2 && static_cast<size_t>(c.out_end - o) >= Target::max_len) {
        const uint32_t lead = p[0] - Table.first_lead;
        if (lead >= Table.leads) break; // ASCII, or no lead byte
        const uint32_t entry = codes[lead * 256 + p[1]];
        if (entry == 0) break; // a bad trail, or no row
        const uint32_t cp = big5_entry_code_point(Table, entry);
        Target::put(o, cp);
        o += Target::length(cp);
        p += 2;
    }
    c.in = p;
    c.out = o;
}

// The last code of a run when the room is short of Target::max_len: exactly
// when its own bytes fit.
template <class Target, const big5_ucs_table &Table> inline void last_code(cursor &c)
{
    const uint32_t lead = c.in_left() < 2 ? Table.leads : c.in[0] - Table.first_lead;
    if (lead >= Table.leads) return;
    const uint32_t entry = Table.codes[lead * 256 + c.in[1]];
    if (entry == 0) return;
    const uint32_t cp = big5_entry_code_point(Table, entry);
    if (Target::length(cp) > c.out_left()) return;
    Target::put(c.out, cp);
    c.out += Target::length(cp);
    c.in += 2;
}

// The conversion, over the block steps of Isa: Isa::ascii_run<Width>
// converts a run of ASCII bytes (at least the first, which the caller has
// checked), Isa::code_blocks<Target, Table> (where Isa::has_code_blocks) blocks of
// two-byte codes of the table, stopping in front of the first block that
// holds any other character, which table_codes then takes code by code, or
// (answering true) in front of a character that neither takes, which ends
// the call at once.
// Inlined into each kernel's run, so that it is compiled for the kernel's
// instruction set.
template <class Target, class Isa, const big5_ucs_table &Table> [[gnu::always_inline]] inline void convert(const gi_accel_call *call)
{
    conv_state *st = call->st;
    if (!Target::takes(st)) return;
    cursor c = accel::cursor_of(call);
    const unsigned char *const in0 = c.in;
    unsigned char *const out0 = c.out;
    const bool nul_is_text = st->via_iconvstr == 0;

    // Like the general step, no character is started once the room is used
    // up.
    while (c.in != c.in_end && c.out != c.out_end) {
        if (c.in[0] < 0x80) {
            if (!plain_ascii(c.in[0], nul_is_text) || c.out_left() < Target::ascii_width) break;
            Isa::template ascii_run<Target::ascii_width>(c, nul_is_text);
            continue;
        }
        const unsigned char *const before = c.in;
        if constexpr (Isa::has_code_blocks)
            if (Isa::template code_blocks<Target, Table>(c, nul_is_text)) break;
        table_codes<Target, Table>(c);
        if (c.in == before) last_code<Target, Table>(c);
        if (c.in == before) break;
    }

    if (c.out != out0) Target::wrote(st);
    if (c.in != in0) st->raw_len = 0;
    accel::report(call, c);
}

} // namespace
} // namespace big5_reading

#endif
