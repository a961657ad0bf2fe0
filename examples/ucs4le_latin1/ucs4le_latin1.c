/*
 * An example module on the engine, written in C: UCS-4 little-endian to
 * ISO-8859-1. A module supplies its target (or source) encoding as a
 * descriptor and an _icv_open that names the pair; the engine and the common
 * entry points (_icv_open_attr, _icv_iconv, _icv_close, _icv_iconvctl,
 * _icv_iconvstr) do the rest, with every behaviour flag.
 */
#include <errno.h>
#include <stdlib.h>

#include "encodings/UCS-4.h"
#include "encodings/encoding_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"

/* An inc of ISO-8859-1 is its byte, which is also its code point. */

static const uint32_t replacement[1] = {0x3F}; /* "?" */

static int read_latin1(conv_state *st, const unsigned char *in, size_t in_left, inc *c)
{
    (void)st;
    (void)in_left;
    *c = in[0];
    return 1;
}

static int write_latin1(conv_state *st, inc c, unsigned char *out, size_t out_left)
{
    if (out_left < 1) {
        st->err = E2BIG;
        return 0;
    }
    out[0] = (unsigned char)c;
    return 1;
}

static int latin1_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, inc c)
{
    if (c > 0xFF) return 0;
    ucs4[0] = c;
    *ucs4_len = 4;
    return 4;
}

static int ucs4_to_latin1(inc *c, const uint32_t *ucs4, size_t ucs4_len)
{
    (void)ucs4_len;
    if (ucs4[0] > 0xFF) return 0; /* no identical character: the flags decide */
    *c = ucs4[0];
    return 4;
}

static const encoding_desc latin1_desc = {
    .non_id_char = replacement,
    .non_id_char_len = sizeof replacement,
    /* The escapes that hex restoration reads back are the engine's. */
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .hex_to_int = ascii_hex_to_int,
    .init_udata = NULL, /* no private state */
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_latin1,
    .read_wchar = NULL,
    .output_char = write_latin1,
    .output_wchar = NULL,
    .output_reset = NULL,
    .inc_to_ucs4 = latin1_to_ucs4,
    .ucs4_to_inc = ucs4_to_latin1,
};

GI_EXPORT void *_icv_open(void)
{
    conv_state *st = calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return GI_ICV_FAILED_HANDLE;
    }
    st->from_enc = &ucs4le_desc;
    st->to_enc = &latin1_desc;
    if (_generic_iconv_open(st) == 0) {
        int failure = errno;
        _icv_close(st);
        errno = failure;
        return GI_ICV_FAILED_HANDLE;
    }
    return st;
}
