// The UCS-4 encoding, little-endian: four bytes per character, lowest first.
// An inc is the code point itself, so the maps to and from UCS-4 are
// identities; the encoding's own work is the byte order and the validity of
// the values it reads.

#include "encodings/UCS-4.h"

#include <cerrno>
#include <cstdlib>

#include "encodings/ucs_common.h"
#include "generic_iconv/gi_alloc.h"
#include "generic_iconv/gi_assert.h"

namespace {

int init_unicode_udata(void **udata)
{
    if (*udata == nullptr) {
        void *fresh = gi_malloc(sizeof(unicode_udata));
        if (fresh == nullptr) {
            errno = ENOMEM;
            return -1;
        }
        *udata = fresh;
    }
    auto *u = static_cast<unicode_udata *>(*udata);
    u->endianness_set = 0;
    u->little_endian = 0;
    u->bom_done = 0;
    return 1;
}

} // namespace

int ucs4le_reads_as_le(const void *udata)
{
    const auto *u = static_cast<const unicode_udata *>(udata);
    return u->endianness_set == 0 || u->little_endian != 0;
}

void ucs4le_fix_byte_order(void *udata)
{
    auto *u = static_cast<unicode_udata *>(udata);
    if (u->endianness_set == 0) ucs4le_assign_byte_order(u);
}

namespace {

// A mark in the data never switches the byte order.
void detect_endianness(unicode_udata *, const unsigned char *) {}

void set_endianness(unicode_udata *u, const unsigned char *inbuf)
{
    ucs4le_assign_byte_order(u);
    detect_endianness(u, inbuf);
}

int read_ucs4_char(conv_state *st, const unsigned char *inbuf, size_t inbytesleft, inc *c)
{
    GI_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    if (inbytesleft < 4) {
        st->err = EINVAL;
        return 0;
    }
    auto *u = static_cast<unicode_udata *>(st->from_enc_udata);
    if (u->endianness_set == 0) set_endianness(u, inbuf);

    uint32_t v;
    if (u->little_endian != 0) {
        v = uint32_t{inbuf[0]} | uint32_t{inbuf[1]} << 8 | uint32_t{inbuf[2]} << 16 | uint32_t{inbuf[3]} << 24;
    } else {
        v = uint32_t{inbuf[0]} << 24 | uint32_t{inbuf[1]} << 16 | uint32_t{inbuf[2]} << 8 | uint32_t{inbuf[3]};
    }

    if (v == UCS_BYTE_ORDER_MARK) {
        *c = GI_INC_SKIP;
        return 4;
    }
    if (!ucs4_legal(v)) {
        st->err = EILSEQ;
        return 4;
    }
    *c = v;
    return 4;
}

int output_ucs4_char(conv_state *st, inc c, unsigned char *out, size_t out_left)
{
    auto *u = static_cast<unicode_udata *>(st->to_enc_udata);
    if (u->endianness_set == 0) ucs4le_assign_byte_order(u);
    if (out_left < 4) {
        st->err = E2BIG;
        return 0;
    }
    if (u->little_endian != 0) {
        out[0] = static_cast<unsigned char>(c);
        out[1] = static_cast<unsigned char>(c >> 8);
        out[2] = static_cast<unsigned char>(c >> 16);
        out[3] = static_cast<unsigned char>(c >> 24);
    } else {
        out[0] = static_cast<unsigned char>(c >> 24);
        out[1] = static_cast<unsigned char>(c >> 16);
        out[2] = static_cast<unsigned char>(c >> 8);
        out[3] = static_cast<unsigned char>(c);
    }
    return 4;
}

// An inc of UCS-4 is its code point: the one UCS-4 value is the inc itself,
// but for the skip value, which is no character.
int ucs4_inc_as_ucs4(uint32_t *ucs4, size_t *ucs4_len, inc c)
{
    if (c == GI_INC_SKIP) return -1;
    ucs4[0] = c;
    *ucs4_len = 4;
    return 4;
}

} // namespace

extern "C" const encoding_desc ucs4le_desc = {
    .non_id_char = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_char_len = sizeof GENERIC_UCS4_NON_ID_CHARS,
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .hex_to_int = ascii_hex_to_int,
    .init_udata = init_unicode_udata,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_ucs4_char,
    .read_wchar = nullptr,
    .output_char = output_ucs4_char,
    .output_wchar = nullptr,
    .output_reset = nullptr,
    .inc_to_ucs4 = ucs4_inc_as_ucs4,
    .ucs4_to_inc = ucs4_as_inc,
};
