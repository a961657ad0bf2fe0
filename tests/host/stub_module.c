/*
 * A stand-in conversion module for the host tests. It copies its input
 * unchanged and keeps a flags word; which entry points it exports is chosen
 * at compile time, so that the host's handling of incomplete modules can be
 * shown:
 *   STUB_NO_CLOSE     lacks the required _icv_close
 *   STUB_WITH_CTL     has _icv_iconvctl (CTL_GET_FLAGS, CTL_SET_FLAGS) but no
 *                     _icv_open_attr
 *   STUB_OPEN_FAILS   its _icv_open fails with ENOMEM
 * Without any of them it has only the required entry points.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "generic_iconv/iconv_common.h"

typedef struct stub_state {
    int flags;
} stub_state;

GI_EXPORT void *_icv_open(void)
{
#ifdef STUB_OPEN_FAILS
    errno = ENOMEM;
    return GI_ICV_FAILED_HANDLE;
#else
    stub_state *st = calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return GI_ICV_FAILED_HANDLE;
    }
    return st;
#endif
}

GI_EXPORT size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                            size_t *outbytesleft)
{
    (void)cd;
    if (inbuf == NULL || *inbuf == NULL) return 0;
    size_t n = *inbytesleft < *outbytesleft ? *inbytesleft : *outbytesleft;
    memcpy(*outbuf, *inbuf, n);
    *inbuf += n;
    *inbytesleft -= n;
    *outbuf += n;
    *outbytesleft -= n;
    if (*inbytesleft != 0) {
        errno = E2BIG;
        return (size_t)-1;
    }
    return 0;
}

#ifndef STUB_NO_CLOSE
GI_EXPORT void _icv_close(void *cd) { free(cd); }
#endif

#ifdef STUB_WITH_CTL
GI_EXPORT int _icv_iconvctl(void *cd, int request, void *arg)
{
    stub_state *st = cd;
    int *value = arg;
    switch (request) {
    case CTL_GET_FLAGS: *value = st->flags; return 0;
    case CTL_SET_FLAGS: st->flags = *value; return 0;
    default: errno = ENOTSUP; return -1;
    }
}
#endif
