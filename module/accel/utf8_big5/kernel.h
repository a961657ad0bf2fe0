// The bulk conversion of the module's pair, UTF-8 to Big5, for the
// characters that need nothing but a decode and a table load: ASCII (and NUL
// outside string mode), the well-formed two- and three-byte sequences whose
// code point the Big5 table has, and well-formed characters it lacks when
// they are replaced, dropped or escaped. Everything else (illegal and
// incomplete sequences, the byte-order mark, transliteration, a character
// that does not fit) is left to the per-character step, which the engine
// takes for the next character. Both give the same bytes, pointers,
// counts and state.
//
// Written once over the block steps of an instruction set (Isa, see
// scalar.cpp, sse2.cpp and avx2.cpp) and the table it writes (Table,
// module/accel/big5_tables.h); the code here owns every other rule.
// When the call returns, every byte past what it reports written is as the
// caller gave it: the block steps store only bytes the call reports
// written, but for the windows of the AVX2 kernel, whose stores reach a few
// bytes past them and which put those bytes back before they return.
#ifndef MODULE_ACCEL_UTF8_BIG5_KERNEL_H
#define MODULE_ACCEL_UTF8_BIG5_KERNEL_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/ucs_common.h"
#include "generic_iconv/accelerator.h"
#include "encodings/utf8_form.h"
#include "module/accel/ascii_runs.h"
#include "module/accel/big5_tables.h"
#include "module/accel/big5_unmappable.h"
#include "module/accel/kernel.h"

namespace utf8_big5 {

// Each kernel's file has a copy of its own, which the compiler inlines into
// its one caller.
namespace {

// The code point of a well-formed two- or three-byte sequence at p (n bytes
// available), and its length; 0 for anything else: ASCII, a four-byte
// sequence, a bad or overlong sequence, one that the input cuts. A surrogate
// decodes here but has no index entry, as have the byte-order mark and every
// other character Big5 lacks, so the caller stops in front of them.
struct decoded {
    uint32_t cp;
    size_t len;
};
inline decoded two_or_three_bytes(const unsigned char *p, size_t n)
{
    const uint32_t b0 = p[0];
    if ((b0 & 0xF0) == 0xE0) {
        if (n < 3) return {0, 0};
        const uint32_t b1 = p[1], b2 = p[2];
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return {0, 0};
        const uint32_t cp = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
        return cp >= 0x800 ? decoded{cp, 3} : decoded{0, 0};
    }
    if ((b0 & 0xE0) == 0xC0) {
        if (n < 2) return {0, 0};
        const uint32_t b1 = p[1];
        if ((b1 & 0xC0) != 0x80) return {0, 0};
        const uint32_t cp = (b0 & 0x1F) << 6 | (b1 & 0x3F);
        return cp >= 0x80 ? decoded{cp, 2} : decoded{0, 0};
    }
    return {0, 0};
}

// Runs of characters of the table, each a two-byte Big5 code. Stops in front
// of the first other character (ASCII among them), or when input or room
// runs short.
template <class Table> inline void table_chars(cursor &c)
{
    const uint16_t *const index = Table::index();
    const unsigned char *p = c.in;
    unsigned char *o = c.out;
    while (c.out_end - o >= 2 && p != c.in_end) {
        // Three-byte sequences, the common case of Chinese text, with one
        // load of four bytes while at least four remain.
        if (c.in_end - p >= 4) {
            uint32_t w;
            std::memcpy(&w, p, 4);
            if constexpr (std::endian::native == std::endian::little) {
                if ((w & 0xC0C0F0) == 0x8080E0) {
                    const uint32_t cp = (w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w >> 16 & 0x3F);
                    const uint16_t e = index[cp];
                    if (e == 0 || cp < 0x800) break;
                    std::memcpy(o, &e, 2);
                    o += 2;
                    p += 3;
                    continue;
                }
            }
        }
        const decoded d = two_or_three_bytes(p, static_cast<size_t>(c.in_end - p));
        if (d.len == 0) break;
        const uint16_t e = index[d.cp];
        if (e == 0) break;
        std::memcpy(o, &e, 2);
        o += 2;
        p += d.len;
    }
    c.in = p;
    c.out = o;
}

// The conversion, over the block steps of Isa: Isa::ascii_run converts a run
// of ASCII bytes at the input (at least the first, which the caller has
// checked), stopping in front of any other, and of NUL when it is not text;
// Isa::table_blocks<Table> (where Isa::has_table_blocks) converts blocks of
// three-byte characters of the table, stopping in front of the first block
// that holds any other, which table_chars then takes character by
// character.
// Inlined into each kernel's run, so that it is compiled for the kernel's
// instruction set.
template <class Isa, class Table> [[gnu::always_inline]] inline void convert(const gi_accel_call *call)
{
    conv_state *st = call->st;
    cursor c = accel::cursor_of(call);
    const unsigned char *const in0 = c.in;
    const bool nul_is_text = st->via_iconvstr == 0;
    const unmappable_writer &other = writer_for<Table>(call->nonid);
    const unmappable_writer::form other_form = other.how;
    size_t irrev = 0;

    // Like the general step, no character is started once the room is used
    // up.
    while (c.in != c.in_end && c.out != c.out_end) {
        if (c.in[0] < 0x80) {
            if (!plain_ascii(c.in[0], nul_is_text)) break;
            Isa::ascii_run(c, nul_is_text);
            continue;
        }
        const unsigned char *const before = c.in;
        if constexpr (Isa::has_table_blocks) Isa::template table_blocks<Table>(c, nul_is_text);
        table_chars<Table>(c);
        if (c.in != before) continue;

        // What is left: a character the table lacks goes as the call says
        // (counted as the step counts it, by its bytes); the byte-order mark,
        // illegal and incomplete input, and a character of the table without
        // room for it go to the step.
        const utf8::utf8_sequence u = utf8::utf8_well_formed(c.in, static_cast<size_t>(c.in_end - c.in));
        if (u.len == 0 || u.value == UCS_BYTE_ORDER_MARK || accel::code_lookup<Table>(u.value) != 0 ||
            accel::step_owns<Table>(u.value))
            break;
        if (!put_unmappable(other_form, other, u.len, c)) break;
        irrev += u.len;
        c.in += u.len;
    }

    if (c.in != in0) st->raw_len = 0;
    st->irrev_count += irrev;
    accel::report(call, c);
}

} // namespace
} // namespace utf8_big5

#endif
