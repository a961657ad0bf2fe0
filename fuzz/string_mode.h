// One-shot string conversion as the harnesses check it: a call with guarded
// input and output, and the conversion that _icv_iconvstr stands for, done
// by hand through a module's entry points.
#ifndef FUZZ_STRING_MODE_H
#define FUZZ_STRING_MODE_H

#include <cerrno>
#include <cstdint>
#include <string>

#include "fuzz/harness_support.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"

namespace fuzz {

// What a string conversion did, as its caller sees it.
struct str_outcome {
    size_t result;
    int error;
    size_t in_left;
    bytes out;
};

inline std::string describe(const str_outcome &o)
{
    return "result " + std::to_string(static_cast<long long>(o.result)) + " errno " + std::to_string(o.error) +
           " in_left " + std::to_string(o.in_left) + " out " + hex(o.out);
}

inline bool same(const str_outcome &a, const str_outcome &b)
{
    return a.result == b.result && a.error == b.error && a.in_left == b.in_left && a.out == b.out;
}

// conv(in, &inlen, out, &outlen) on the text (or a null input) with room
// bytes of guarded output: nothing may be written past the reported output.
template <class Convert>
str_outcome guarded(Convert conv, const bytes &text, size_t room, bool null_input)
{
    exact_block in(text.data(), text.size());
    guarded_output out(room);
    size_t il = text.size();
    size_t ol = room;
    errno = 12345;
    str_outcome o;
    o.result = conv(null_input ? nullptr : in.data(), &il, out.data(), &ol);
    o.error = errno;
    FUZZ_CHECK(out.guard_intact(), "wrote past the output room");
    FUZZ_CHECK(il <= text.size(), "input length grew");
    FUZZ_CHECK(ol <= room, "output room grew");
    FUZZ_CHECK(out.untouched_after(room - ol), "wrote past the reported output");
    o.in_left = il;
    o.out.assign(out.data(), out.data() + (room - ol));
    return o;
}

// The conversion _icv_iconvstr stands for, through a module's open_attr,
// iconv and close: a state opened with the flags masked to the two
// string-mode bits, in string mode, converted in one call and ended with a
// reset unless the room ran out.
template <class OpenAttr, class Iconv, class Close>
size_t iconvstr_by_hand(OpenAttr open_attr, Iconv iconv, Close close, uint32_t flags, const char *ia, size_t *il,
                        char *oa, size_t *ol)
{
    void *cd = open_attr(static_cast<int>(flags & (STR_KEEP_NUL | STR_REPLACE_BAD)), nullptr);
    FUZZ_CHECK(cd != GI_ICV_FAILED_HANDLE, "open failed");
    static_cast<conv_state *>(cd)->via_iconvstr = 1;
    const char *ip = ia;
    char *op = oa;
    size_t result = iconv(cd, &ip, il, &op, ol);
    const int err = errno;
    if (result != static_cast<size_t>(-1) || err != E2BIG) {
        const size_t flushed = iconv(cd, nullptr, il, &op, ol);
        if (result != static_cast<size_t>(-1) && flushed == static_cast<size_t>(-1)) result = flushed;
        if (result == static_cast<size_t>(-1) && flushed != static_cast<size_t>(-1)) errno = err;
    }
    const int saved = errno;
    close(cd);
    errno = saved;
    return result;
}

} // namespace fuzz

#endif
