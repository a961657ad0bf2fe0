// The module's own open: a conversion from UCS-4 little-endian to Big5.

#include <cerrno>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "generic_iconv/gi_alloc.h"
#include "generic_iconv/iconv_common.h"

extern "C" void *_icv_open(void)
{
    auto *st = static_cast<conv_state *>(gi_calloc(1, sizeof(conv_state)));
    if (st == nullptr) {
        errno = ENOMEM;
        return ICV_FAILED_HANDLE;
    }
    st->from_enc = &ucs4le_desc;
    st->to_enc = &big5_desc;
    if (_generic_iconv_open(st) == 0) {
        int failure = errno;
        _icv_close(st);
        errno = failure;
        return ICV_FAILED_HANDLE;
    }
    return st;
}
