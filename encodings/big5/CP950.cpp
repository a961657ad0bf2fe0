// The CP950 encoding: Big5 as Windows' code page 950 has it. ASCII bytes and
// two-byte characters (a lead byte 81-FE, a trail byte 40-7E or A1-FE), read
// and written through the CP950 table (encodings/big5/cp950_table.h). An inc
// is the character's bytes packed first byte most significant (A3 E1 is
// 0xA3E1). The encoding keeps no private state.
//
// As wide characters, CP950 characters are their dense codes: ASCII as
// itself, the two-byte codes in code order as 256 to 20037.
//
// Failures of the read and write functions go into st->err, never errno.

#include "encodings/CP950.h"

#include <cerrno>
#include <cstring>

#include "encodings/big5/cp950_table.h"
#include "encodings/encoding_common.h"
#include "encodings/packed_output.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/gi_assert.h"

namespace {

constexpr size_t WCHAR_BYTES = sizeof(uint32_t);

constexpr uint32_t DENSE_FIRST_TWO_BYTE = 256;
constexpr uint32_t TRAILS_PER_LEAD = 157;
constexpr uint32_t LOW_TRAILS = 0x7E - 0x40 + 1; // 63: 0x40..0x7E
constexpr uint32_t TWO_BYTE_CODES = 126 * TRAILS_PER_LEAD;

// The code point of an inc: ASCII as itself, a two-byte code from the table;
// 0 when there is none.
uint32_t ucs_of_inc(inc c)
{
    if (c < MSB) return c;
    const uint32_t lead = c >> 8, trail = c & 0xFF;
    return c <= 0xFFFF && cp950_is_lead(lead) ? cp950_ucs_of(lead, trail) : 0;
}

int cp950_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, inc c)
{
    const uint32_t ucs = ucs_of_inc(c);
    if (ucs == 0 && c != 0) return 0;
    ucs4[0] = ucs;
    *ucs4_len = sizeof ucs;
    return 4;
}

// Converts exactly the first value; 4 is at once the UCS-4 bytes consumed and
// the bytes of the one inc produced. On 0 the inc is left as it was.
int ucs4_to_cp950_inc(inc *c, const uint32_t *ucs4, size_t /*ucs4_len*/)
{
    const uint32_t ucs = ucs4[0];
    if (ucs < MSB) {
        *c = ucs;
        return 4;
    }
    const uint32_t code = cp950_code_of(ucs);
    if (code == 0) return 0;
    *c = code;
    return 4;
}

// Reads one character: an ASCII byte, or a lead byte and a trail byte.
// Returns the bytes consumed and stores the inc; or EILSEQ in st->err with
// the length of the illegal sequence (1 or 2), the inc not stored; or EINVAL
// and 0 when the input ends after a lead byte.
//
// A lead byte whose second byte is ASCII (00-7F) and which together form no
// character is one illegal byte, and the ASCII byte is read as the next
// character: no ASCII byte is lost with an illegal sequence. A second byte
// 80-FF that forms no character goes with the lead byte: a byte of 80-A0 or
// FF that is no trail byte here, a trail byte A1-FE through the mapping (the
// inc of a code without a row has no UCS value).
int read_cp950_char(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    const unsigned lead = inbuf[0];
    if (lead < MSB) {
        *c = lead;
        return 1;
    }
    if (!cp950_is_lead(lead)) {
        st->err = EILSEQ; // 80 and FF begin no character
        return 1;
    }
    if (inbytesleft < 2) {
        st->err = EINVAL; // the input ends inside the character
        return 0;
    }
    const unsigned trail = inbuf[1];
    if (trail < MSB && cp950_ucs_of(lead, trail) == 0) {
        st->err = EILSEQ;
        return 1;
    }
    if (!big5_is_trail(trail)) {
        st->err = EILSEQ;
        return 2;
    }
    *c = lead << 8 | trail;
    return 2;
}

// The dense code of a CP950 character's bytes (one ASCII byte or a lead and
// a trail byte), NO_DENSE_CODE when they are none.
constexpr uint32_t NO_DENSE_CODE = 0xFFFFFFFF;
uint32_t dense_of_inc(inc c)
{
    if (c < MSB) return c;
    const uint32_t lead = c >> 8, trail = c & 0xFF;
    if (c > 0xFFFF || !cp950_is_lead(lead) || !big5_is_trail(trail)) return NO_DENSE_CODE;
    return DENSE_FIRST_TWO_BYTE + (lead - 0x81) * TRAILS_PER_LEAD +
           (trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + LOW_TRAILS);
}

// The inc of a dense code; false when wc is none (0x80 to 0xFF, or above
// 20037).
bool inc_of_dense(uint32_t wc, inc *c)
{
    if (wc < MSB) {
        *c = wc;
        return true;
    }
    const uint32_t d = wc - DENSE_FIRST_TWO_BYTE; // wraps for 0x80..0xFF
    if (d >= TWO_BYTE_CODES) return false;
    const uint32_t r = d % TRAILS_PER_LEAD;
    *c = (0x81 + d / TRAILS_PER_LEAD) << 8 | (r < LOW_TRAILS ? 0x40 + r : 0xA1 + (r - LOW_TRAILS));
    return true;
}

// The input is a sequence of dense codes, 4 bytes each in host byte order. A
// value that is no dense code is EILSEQ with all 4 bytes as the illegal
// sequence; fewer than 4 bytes left is EINVAL and 0.
int read_cp950_wchar(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    if (inbytesleft < WCHAR_BYTES) {
        st->err = EINVAL;
        return 0;
    }
    uint32_t wc;
    std::memcpy(&wc, inbuf, sizeof wc);
    if (!inc_of_dense(wc, c)) st->err = EILSEQ;
    return 4;
}

int output_cp950_wchar(conv_state *st, inc c, unsigned char *outbuf, size_t outbytesleft)
{
    if (outbytesleft < WCHAR_BYTES) {
        st->err = E2BIG;
        return 0;
    }
    const uint32_t wc = dense_of_inc(c);
    std::memcpy(outbuf, &wc, sizeof wc);
    return 4;
}

} // namespace

extern "C" const encoding_desc cp950_desc = {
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
    .read_char = read_cp950_char,
    .read_wchar = read_cp950_wchar,
    .output_char = output_packed_char,
    .output_wchar = output_cp950_wchar,
    .output_reset = nullptr,
    .inc_to_ucs4 = cp950_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_cp950_inc,
};
