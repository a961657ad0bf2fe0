// The UTF-8 encoding, as the Unicode standard defines it: one to four bytes
// per character, the shortest form only, no surrogates, nothing above
// U+10FFFF. An inc is the code point itself, as for UCS-4, so the maps to and
// from UCS-4 are identities over the Unicode scalar values.
//
// Reading. A sequence that is not well formed is split into maximal
// subparts, each one illegal character: the longest start of the sequence
// that could still begin a well-formed character (at least one byte) is the
// illegal sequence, and reading goes on after it. So C3 28 is C3 (illegal),
// then "("; E1 80 41 is E1 80, then "A"; and F0 80 is F0, then 80. A caller
// that replaces each illegal character with "?" gets one "?" per bad
// sequence, as with U+FFFD substitution of maximal subparts, and never loses
// a character that follows one. A well-formed start cut off by the end of
// the input (E4 B8 at the end) is an incomplete character: nothing is
// consumed, and the next call completes it.
//
// The byte-order mark EF BB BF is read as UCS-4's is: consumed wherever it
// stands, with nothing written for it. The writer never writes one.
// Noncharacters (U+FFFE, U+FFFF, U+FDD0 ...) are well formed in UTF-8 and
// read as characters.
//
// Writing takes Unicode scalar values only: ucs4_to_utf8_inc reports any
// other UCS-4 value (a surrogate, or above U+10FFFF, which UCS-4 text may
// hold) as having no identical UTF-8 counterpart, so the engine replaces,
// drops or escapes it like any character the target lacks. The encoding
// keeps no private state.
//
// Failures of the read and write functions go into st->err, never errno.

#include "encodings/UTF-8.h"

#include <cerrno>

#include "encodings/ucs_common.h"
#include "encodings/utf8_form.h"
#include "generic_iconv/gi_assert.h"

namespace {

using utf8::is_continuation;
using utf8::lead_rule;
using utf8::rule_of;

constexpr uint32_t LAST_CODE_POINT = 0x10FFFF;

constexpr bool is_scalar_value(uint32_t v)
{
    return v <= LAST_CODE_POINT && (v < 0xD800 || v > 0xDFFF);
}

// Reads one character. Returns the bytes consumed and stores the inc (the
// code point, or the skip value for a byte-order mark); or EILSEQ in st->err
// with the length of the maximal subpart (1 to 3), the inc not stored; or
// EINVAL and 0 when the input ends inside a well-formed start.
int read_utf8_char(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    const unsigned b0 = inbuf[0];
    if (b0 < 0x80) {
        *c = b0;
        return 1;
    }
    const lead_rule rule = rule_of(b0);
    if (rule.continuations == 0) {
        st->err = EILSEQ;
        return 1;
    }
    uint32_t value = b0 & rule.value_mask;
    for (size_t i = 1; i <= rule.continuations; ++i) {
        if (i == inbytesleft) {
            st->err = EINVAL; // a well-formed start, cut off by the end of the input
            return 0;
        }
        const unsigned b = inbuf[i];
        const bool fits = i == 1 ? b >= rule.first_lo && b <= rule.first_hi : is_continuation(b);
        if (!fits) {
            st->err = EILSEQ; // the bytes before b are the maximal subpart
            return static_cast<int>(i);
        }
        value = value << 6 | (b & 0x3F);
    }
    *c = value == UCS_BYTE_ORDER_MARK ? GI_INC_SKIP : value;
    return rule.continuations + 1;
}

// Writes a scalar value in its shortest form and returns the bytes written,
// or 0 with E2BIG when they do not fit, writing nothing. Any other inc has no
// UTF-8 form: 0 with err untouched, which the engine reports as illegal.
int output_utf8_char(conv_state *st, inc c, unsigned char *outbuf, size_t outbytesleft)
{
    if (!is_scalar_value(c)) return 0;
    const size_t len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (outbytesleft < len) {
        st->err = E2BIG;
        return 0;
    }
    static constexpr unsigned char LEAD_MARK[5] = {0, 0, 0xC0, 0xE0, 0xF0}; // none for ASCII
    for (size_t i = len - 1; i > 0; --i) {
        outbuf[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    outbuf[0] = static_cast<unsigned char>(LEAD_MARK[len] | c);
    return static_cast<int>(len);
}

// The inc is the code point; the skip value and anything that is no scalar
// value have none (-1).
int utf8_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, inc c)
{
    if (!is_scalar_value(c)) return -1;
    ucs4[0] = c;
    *ucs4_len = sizeof(uint32_t);
    return 4;
}

// Converts exactly the first value: itself when it is a scalar value, else 0
// (no identical target), leaving the inc as it was. The length is not
// consulted.
int ucs4_to_utf8_inc(inc *c, const uint32_t *ucs4, size_t /*ucs4_len*/)
{
    if (!is_scalar_value(ucs4[0])) return 0;
    *c = ucs4[0];
    return 4;
}

} // namespace

// The replacement character and the escape prefixes are those of the UCS
// encodings: each value is ASCII, so it is at once a code point and a UTF-8
// inc.
extern "C" const encoding_desc utf8_desc = {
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
    .read_char = read_utf8_char,
    .read_wchar = nullptr,
    .output_char = output_utf8_char,
    .output_wchar = nullptr,
    .output_reset = nullptr,
    .inc_to_ucs4 = utf8_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_utf8_inc,
};
