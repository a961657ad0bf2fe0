// The entry points common to every module built on the engine. They reach
// the module's own _icv_open and the engine only through exported names, so
// the same source serves every module unchanged.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "generic_iconv/gi_assert.h"
#include "generic_iconv/iconv_common.h"

namespace {

conv_state *state_of(void *cd) { return static_cast<conv_state *>(cd); }

// Closes a handle without letting the close change errno.
void close_keeping_errno(void *cd)
{
    int saved = errno;
    _icv_close(cd);
    errno = saved;
}

// Whether no buffer can hold n bytes from p: they would run past the end of
// the address space, or past PTRDIFF_MAX.
bool beyond_any_buffer(const void *p, size_t n)
{
    const auto to_top = static_cast<size_t>(UINTPTR_MAX - reinterpret_cast<uintptr_t>(p));
    return n > to_top || n > static_cast<size_t>(PTRDIFF_MAX);
}

// The bytes of a string from in up to and with its first NUL character, as
// the source encoding reads it, for a length that no buffer can have: such a
// string is known to end at its NUL, and no byte past it may be touched, not
// even by a kernel's read of a whole block. The source's private state is as
// it was before.
size_t to_the_nul(conv_state *st, const unsigned char *in, size_t claimed)
{
    const encoding_desc *from = st->from_enc;
    if (from->save_udata != nullptr) from->save_udata(st->from_enc_udata);
    size_t at = 0;
    for (;;) {
        inc c = 0;
        st->err = 0;
        const int n = st->from_wchar ? from->read_wchar(st, in + at, claimed - at, &c)
                                     : from->read_char(st, in + at, claimed - at, &c);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
        if (st->err == 0 && c == GI_INC_NUL) break;
    }
    st->err = 0;
    if (from->restore_udata != nullptr) from->restore_udata(st->from_enc_udata);
    return at;
}

} // namespace

extern "C" void *_icv_open_attr(int flags, void * /*reserved*/)
{
    void *cd = _icv_open();
    if (cd != GI_ICV_FAILED_HANDLE) state_of(cd)->flags = static_cast<uint32_t>(flags);
    return cd;
}

extern "C" size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    return _generic_iconv(state_of(cd), inbuf, inbytesleft, outbuf, outbytesleft);
}

extern "C" void _icv_close(void *cd)
{
    if (cd == nullptr) {
        errno = EBADF;
        return;
    }
    _generic_iconv_close(state_of(cd));
    _generic_iconv_take_transliterated(state_of(cd));   // a later state at this address starts at 0
    std::free(cd);
}

extern "C" int _icv_iconvctl(void *cd, int request, void *arg)
{
    GI_ASSERT(cd != NULL && arg != NULL);
    conv_state *st = state_of(cd);
    int *value = static_cast<int *>(arg);
    constexpr uint32_t discard = ILSEQ_DROP | NONID_DROP;
    switch (static_cast<unsigned>(request)) {
    case CTL_GET_FLAGS: *value = static_cast<int>(st->flags); return 0;
    case CTL_GET_DISCARD: *value = (st->flags & discard) != 0 ? 1 : 0; return 0;
    case CTL_GET_TRANSLIT: *value = (st->flags & NONID_TRANSLIT) != 0 ? 1 : 0; return 0;
    case CTL_SET_FLAGS: st->flags = static_cast<uint32_t>(*value); return 0;
    case CTL_SET_DISCARD:
        st->flags = *value != 0 ? st->flags | discard : st->flags & ~discard;
        return 0;
    case CTL_SET_TRANSLIT:
        st->flags = *value != 0 ? st->flags | NONID_TRANSLIT : st->flags & ~NONID_TRANSLIT;
        return 0;
    case CTL_GET_MODULE_INFO: *value = st->module_info; return 0;
    case GI_CTL_GET_TRANSLIT_LOADED: *value = st->translit_fn != nullptr ? 1 : 0; return 0;
    case GI_CTL_TAKE_TRANSLITERATED: {
        const size_t n = _generic_iconv_take_transliterated(st);
        *value = n < static_cast<size_t>(INT_MAX) ? static_cast<int>(n) : INT_MAX;
        return 0;
    }
    default: errno = ENOTSUP; return -1;
    }
}

extern "C" size_t _icv_iconvstr(const char *inarray, size_t *inlen, char *outarray, size_t *outlen, int flags)
{
    void *cd = _icv_open_attr(flags & (STR_KEEP_NUL | STR_REPLACE_BAD), nullptr);
    if (cd == GI_ICV_FAILED_HANDLE) return static_cast<size_t>(-1);
    conv_state *st = state_of(cd);
    st->via_iconvstr = 1;

    // A length no buffer can have stands for "up to the NUL": the call gets
    // the string's own bytes, and *inlen what is left of the claim.
    const char *in = inarray;
    char *out = outarray;
    size_t claimed = *inlen, given = claimed;
    if (beyond_any_buffer(inarray, claimed)) given = to_the_nul(st, reinterpret_cast<const unsigned char *>(in), claimed);
    size_t left = given;
    size_t result = _icv_iconv(cd, &in, &left, &out, outlen);
    *inlen = claimed - (given - left);

    // The held-back incs are written unless the output ran out.
    const int err = st->err;
    if (err == 0) {
        if (_icv_iconv(cd, nullptr, inlen, &out, outlen) == static_cast<size_t>(-1)) result = static_cast<size_t>(-1);
    } else if (err == EILSEQ || err == EINVAL) {
        _icv_iconv(cd, nullptr, inlen, &out, outlen);
        errno = err;
    }
    close_keeping_errno(cd);
    return result;
}
