/*
 * A stand-in module "UCS-4LE%MARKER.so" for the converter tests: it writes
 * the low byte of each UCS-4LE character, and "|" for each call that ends a
 * text, so that a test can see where the converter ended its texts.
 */
#include <errno.h>

#include "generic_iconv/iconv_common.h"

static int state;

GI_EXPORT void *_icv_open(void) { return &state; }

GI_EXPORT void _icv_close(void *cd) { (void)cd; }

GI_EXPORT size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                            size_t *outbytesleft)
{
    (void)cd;
    if (inbuf == NULL || *inbuf == NULL) {
        if (outbuf == NULL || *outbuf == NULL) return 0;
        if (*outbytesleft == 0) {
            errno = E2BIG;
            return (size_t)-1;
        }
        *(*outbuf)++ = '|';
        --*outbytesleft;
        return 0;
    }
    while (*inbytesleft >= 4) {
        if (*outbytesleft == 0) {
            errno = E2BIG;
            return (size_t)-1;
        }
        *(*outbuf)++ = (*inbuf)[0];
        --*outbytesleft;
        *inbuf += 4;
        *inbytesleft -= 4;
    }
    if (*inbytesleft != 0) {
        errno = EINVAL;
        return (size_t)-1;
    }
    return 0;
}
