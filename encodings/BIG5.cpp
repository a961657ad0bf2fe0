// The Big5 encoding: ASCII bytes and two-byte characters (a lead byte A1-FE,
// a trail byte 40-7E or A1-FE). An inc is the character's bytes packed first
// byte most significant, which for a two-byte character is also its Big5 code
// in the tables (A4 40 is 0xA440). The encoding keeps no private state.
//
// Into Big5, code points are looked up in unicode_big5_tab; out of Big5, codes
// in the reading index big5_read_table: the same rows turned around where a
// module reads Big5, else none (as big5_unicode_tab's one zero row says).
// As wide characters, Big5 characters are their dense codes (ASCII as itself,
// two-byte codes as 256 to 15013).
//
// Failures of the read and write functions go into st->err, never errno.
//
// The file runs from the conversions of one character (code point or dense
// code to bytes and back) to the read, write and map functions that the
// engine calls through big5_desc, which ends it.

#include "encodings/BIG5.h"

#include <cerrno>
#include <cstring>

#include "encodings/big5_bytes.h"
#include "encodings/big5_internal.h"
#include "encodings/encoding_common.h"
#include "encodings/packed_output.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/gi_assert.h"
#include "encodings/big5/big5_table.h"
#include "encodings/big5/big5_ucs_index.h"
#include "encodings/big5/zh_TW.BIG5.h"

namespace {

// The most bytes of one Big5 character.
constexpr size_t BIG5_MAX_BYTES = 2;

// The size of one wide character, a dense code in host byte order.
constexpr size_t WCHAR_BYTES = sizeof(uint32_t);

} // namespace

// One byte is its own UCS value. Two bytes are looked up in the reading
// index, one load; a code without a row (A3 C0, or any code from F9DD up)
// has no UCS value.
//
// Any other length, or one byte of 0x80 or above, is a broken caller.
int big5_to_ucs4(const unsigned char *mb, size_t len, uint32_t *ucs)
{
    // Checks one ASCII byte or two bytes; the report words the check as the
    // encoding always has, without the inner parentheses.
    GI_ASSERT_TEXT(mb && ((len == 1 && *mb < MSB) || len == 2), "mb && (len == 1 && *mb < MSB) || len == 2");
    if (len == 1) {
        *ucs = *mb;
        return 1;
    }
    const uint32_t cp = big5_code_point(big5_read_table, mb[0], mb[1]);
    if (cp == 0) return 0;
    *ucs = cp;
    return 1;
}

// A code point below 0x80 is its own byte. Any other is looked up in
// unicode_big5_tab; its Big5 code gives the lead byte (code / 256), then the
// trail byte (code mod 256). No row means Big5 has no such character.
//
// The bytes go to mb, which has room for two and must not be null; returns
// their count (1 or 2), or 0 when there are none.
//
// This runs once for every non-ASCII character of a conversion: a binary
// search of at most 14 probes over the constant table, and no allocation.
int ucs4_to_big5(uint32_t ucs, unsigned char *mb)
{
    GI_ASSERT(mb);
    if (ucs < MSB) {
        mb[0] = static_cast<unsigned char>(ucs);
        return 1;
    }
    uint32_t code;
    if (!big5_table_lookup(unicode_big5_tab, UNICODE_BIG5_TAB_ROWS, ucs, &code)) return 0;
    mb[0] = static_cast<unsigned char>(code >> 8);
    mb[1] = static_cast<unsigned char>(code & 0xFF);
    return 2;
}

namespace {

// Maps the inc's bytes to one UCS-4 value (4 bytes). 0, storing nothing, when
// they have no UCS value, which the engine treats as illegal input.
int big5_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, inc c)
{
    unsigned char mb[INC_MAX_BYTES];
    const int len = inc_to_mb(c, mb);
    uint32_t ucs;
    if (big5_to_ucs4(mb, static_cast<size_t>(len), &ucs) == 0) return 0;
    ucs4[0] = ucs;
    *ucs4_len = sizeof ucs;
    return 4;
}

// Converts exactly the first value; 4 is at once the UCS-4 bytes consumed and
// the bytes of the one inc produced. On 0 the inc is left as it was. The
// length is not consulted.
int ucs4_to_big5_inc(inc *c, const uint32_t *ucs4, size_t /*ucs4_len*/)
{
    unsigned char mb[BIG5_MAX_BYTES];
    const int len = ucs4_to_big5(ucs4[0], mb);
    if (len == 0) return 0;
    mb_to_inc(mb, static_cast<size_t>(len), c);
    return 4;
}

// Reads one character: an ASCII byte, or a lead byte and a trail byte.
// Returns the bytes consumed and stores the inc; or EILSEQ in st->err with
// the length of the illegal sequence (1 or 2), the inc not stored; or EINVAL
// and 0 when the input ends after a lead byte.
//
// A lead byte and an ASCII byte after it that together form no character
// (no trail byte, or a code without a row such as C8 5C) are illegal: the
// lead byte alone is the illegal sequence and the ASCII byte is read as the
// next character, so that no ASCII byte (a line feed, a backslash, a quote)
// is ever lost with an illegal sequence. A byte 80-A0 or FF after a lead byte
// could not begin a character either and goes with it.
//
// A code with a second byte A1-FE is read as its inc whether or not it has a
// row (A3 C0 reads as 0xA3C0); that it has none is found when it is mapped,
// and the illegal sequence is then both bytes.
int read_big5_char(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    size_t len = 1;
    if (inbuf[0] >= MSB) {
        if (!big5_is_lead(inbuf[0])) {
            st->err = EILSEQ; // the byte alone is the illegal sequence
            return 1;
        }
        if (inbytesleft < 2) {
            st->err = EINVAL; // the input ends inside the character
            return 0;
        }
        const bool ascii_after = inbuf[1] < MSB;
        if (!big5_is_trail(inbuf[1]) || (ascii_after && big5_code_point(big5_read_table, inbuf[0], inbuf[1]) == 0)) {
            st->err = EILSEQ;
            return ascii_after ? 1 : 2;
        }
        len = 2;
    }
    mb_to_inc(inbuf, len, c);
    return static_cast<int>(len);
}

} // namespace

// Wide characters: Big5 characters as dense codes.

int big5_to_wc(uint32_t *wc, const unsigned char *mb, size_t len)
{
    return __mbtowc_dense_big5(nullptr, wc, mb, len);
}

int wc_to_big5(unsigned char *mb, uint32_t wc)
{
    return __wctomb_dense_big5(nullptr, mb, wc);
}

namespace {

// The value written for an inc whose bytes do not begin with a complete Big5
// character: it is no dense code, so reading it back is an illegal sequence
// rather than some other character.
constexpr uint32_t NO_DENSE_CODE = 0xFFFFFFFF;

// The input is a sequence of dense codes, 4 bytes each in host byte order.
// The value 0 is the inc 0. A value that is no dense code (0x80 to 0xFF, or
// above 15013) is EILSEQ with all 4 bytes as the illegal sequence; fewer than
// 4 bytes left is EINVAL and 0.
int read_big5_wchar(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    if (inbytesleft < WCHAR_BYTES) {
        st->err = EINVAL;
        return 0;
    }
    uint32_t wc;
    std::memcpy(&wc, inbuf, sizeof wc);
    if (wc == 0) {
        *c = 0;
        return 4;
    }
    unsigned char mb[BIG5_MAX_BYTES];
    const int len = wc_to_big5(mb, wc);
    if (len <= 0) {
        st->err = EILSEQ; // not a dense code: the 4 bytes are the illegal sequence
        return 4;
    }
    mb_to_inc(mb, static_cast<size_t>(len), c);
    return 4;
}

int output_big5_wchar(conv_state *st, inc c, unsigned char *outbuf, size_t outbytesleft)
{
    if (outbytesleft < WCHAR_BYTES) {
        st->err = E2BIG;
        return 0;
    }
    unsigned char mb[INC_MAX_BYTES];
    const int len = inc_to_mb(c, mb);
    uint32_t wc = NO_DENSE_CODE;
    if (big5_to_wc(&wc, mb, static_cast<size_t>(len)) < 0) wc = NO_DENSE_CODE;
    std::memcpy(outbuf, &wc, sizeof wc);
    return 4;
}

} // namespace

extern "C" const encoding_desc big5_desc = {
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
    .read_char = read_big5_char,
    .read_wchar = read_big5_wchar,
    .output_char = output_packed_char,
    .output_wchar = output_big5_wchar,
    .output_reset = nullptr,
    .inc_to_ucs4 = big5_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_big5_inc,
};
