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
    replacement, sizeof replacement,
    /* The escapes that hex restoration reads back are the engine's. */
    GENERIC_NON_ID_UCS4_REPLACE_PREFIX, sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX, sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    ascii_hex_to_int,
    NULL, /* init_udata: no private state */
    NULL, /* save_udata */
    NULL, /* restore_udata */
    read_latin1,
    NULL, /* read_wchar */
    write_latin1,
    NULL, /* output_wchar */
    NULL, /* output_reset */
    latin1_to_ucs4,
    ucs4_to_latin1,
};

GI_EXPORT void *_icv_open(void)
{
    conv_state *st = calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return ICV_FAILED_HANDLE;
    }
    st->from_enc = &ucs4le_desc;
    st->to_enc = &latin1_desc;
    if (_generic_iconv_open(st) == 0) {
        int failure = errno;
        _icv_close(st);
        errno = failure;
        return ICV_FAILED_HANDLE;
    }
    return st;
}
