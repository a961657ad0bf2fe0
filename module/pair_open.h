// What every module's _icv_open does for the pair it names: a zero-filled
// state with its two encodings, completed by the engine.
#ifndef MODULE_PAIR_OPEN_H
#define MODULE_PAIR_OPEN_H

#include <cerrno>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/gi_alloc.h"
#include "generic_iconv/iconv_common.h"

// The handle of a new conversion from `from` to `to`, or GI_ICV_FAILED_HANDLE
// with errno set (ENOMEM, or what the encodings' open reported).
// With a composition table (count entries, compose mode), sequences of the
// source that the target writes as one code are read as that code.
inline void *gi_open_pair(const encoding_desc *from, const encoding_desc *to, const comp_entry *composition = nullptr,
                          size_t count = 0)
{
    auto *st = static_cast<conv_state *>(gi_calloc(1, sizeof(conv_state)));
    if (st == nullptr) {
        errno = ENOMEM;
        return GI_ICV_FAILED_HANDLE;
    }
    st->from_enc = from;
    st->to_enc = to;
    st->comp_mode = GI_COMP_MODE_COMPOSE;
    st->comp_table = composition;
    st->comp_count = count;
    if (_generic_iconv_open(st) == 0) {
        const int failure = errno;
        _icv_close(st);
        errno = failure;
        return GI_ICV_FAILED_HANDLE;
    }
    return st;
}

#endif
