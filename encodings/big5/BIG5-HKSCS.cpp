// The Big5-HKSCS:2008 encoding: ASCII bytes and two-byte characters (a lead
// byte 87-FE, a trail byte 40-7E or A1-FE) of the HKSCS-2008 table, some of
// them beyond the BMP. An inc is the character's bytes packed first byte
// most significant, which for a two-byte character is its code (87 45 is
// 0x8745). The encoding keeps no private state and has no wide form.
//
// Four codes stand for a letter and a combining mark (8862 is U+00CA
// U+0304): read, such a code gives both code points as one character, which
// the engine writes whole or not at all. Written, the pair comes in as one
// composition code (the composition table of hkscs_table.h, which the
// writing modules install); the letter alone is its own code (U+00CA is
// 8866).
//
// Failures of the read and write functions go into st->err, never errno.

#include "encodings/BIG5-HKSCS.h"

#include <cerrno>

#include "encodings/big5/hkscs_table.h"
#include "encodings/big5_bytes.h"
#include "encodings/encoding_common.h"
#include "encodings/packed_output.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/gi_assert.h"

namespace {

// Reads one character: an ASCII byte, or a lead byte and a trail byte that
// form a character of the table. Returns the bytes consumed and stores the
// inc; or EILSEQ in st->err with the length of the illegal sequence, the inc
// not stored; or EINVAL and 0 when the input ends after a lead byte.
//
// A lead byte and a byte after it that form no character are illegal: the
// lead byte alone when that byte is ASCII, which is then read as the next
// character (so that no ASCII byte, a backslash or a brace, is lost with the
// bad byte), both bytes otherwise.
int read_hkscs_char(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    if (inbuf[0] < MSB) {
        *c = inbuf[0];
        return 1;
    }
    if (!hkscs_is_lead(inbuf[0])) {
        st->err = EILSEQ; // the byte alone is the illegal sequence
        return 1;
    }
    if (inbytesleft < 2) {
        st->err = EINVAL; // the input ends inside the character
        return 0;
    }
    const uint32_t code = uint32_t{inbuf[0]} << 8 | inbuf[1];
    uint32_t cp;
    const hkscs_pair *pair;
    if (!big5_is_trail(inbuf[1]) || hkscs_decode(code, &cp, &pair) == 0) {
        st->err = EILSEQ;
        return inbuf[1] < MSB ? 1 : 2;
    }
    *c = code;
    return 2;
}

// An ASCII inc is its code point; a two-byte code its code point, or its
// letter and mark (two values); 0, storing nothing, for any other inc.
int hkscs_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, inc c)
{
    if (c < MSB) {
        ucs4[0] = c;
        *ucs4_len = sizeof(uint32_t);
        return 4;
    }
    uint32_t cp;
    const hkscs_pair *pair;
    switch (c <= 0xFFFF ? hkscs_decode(c, &cp, &pair) : 0) {
    case 1:
        ucs4[0] = cp;
        *ucs4_len = sizeof(uint32_t);
        return 4;
    case 2:
        ucs4[0] = pair->base;
        ucs4[1] = pair->mark;
        *ucs4_len = 2 * sizeof(uint32_t);
        return 8;
    default:
        return 0;
    }
}

// Converts the first value: ASCII as itself, a code point of the table or a
// pair's composition code as its code; 0, leaving the inc, when there is
// none. The length is not consulted.
int ucs4_to_hkscs_inc(inc *c, const uint32_t *ucs4, size_t /*ucs4_len*/)
{
    const uint32_t v = ucs4[0];
    uint32_t code = 0;
    if (v < MSB) {
        code = v;
    } else if (v >= GI_INC_DECOMP_FIRST) {
        for (const hkscs_pair &p : hkscs_pairs)
            if (v == hkscs_composition_code(p.code)) code = p.code;
    } else {
        code = hkscs_encode(v);
    }
    if (code == 0 && v != 0) return 0;
    *c = code;
    return 4;
}

} // namespace

extern "C" const encoding_desc big5hkscs_desc = {
    .non_id_char = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_char_len = sizeof GENERIC_UCS4_NON_ID_CHARS,
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .hex_to_int = ascii_hex_to_int,
    .init_udata = nullptr, // no private state
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_hkscs_char,
    .read_wchar = nullptr, // no wide form
    .output_char = output_packed_char,
    .output_wchar = nullptr,
    .output_reset = nullptr,
    .inc_to_ucs4 = hkscs_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_hkscs_inc,
};
