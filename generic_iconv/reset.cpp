// A call without input ends a text: it writes what the state holds back
// (incs of a possible escape, then of a possible composition), then what
// ends the target's output, and re-initialises both encodings. Without an
// output buffer it only re-initialises.

#include <cerrno>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

namespace {

// Writes one held buffer as text. false: it did not fit and stays held.
bool flush_held(conv_state *st, const inc *held, size_t *held_len, unsigned char **out, size_t *out_left)
{
    if (*held_len == 0) return true;
    if (!write_held_as_text(st, held, *held_len, out, out_left) && st->err == E2BIG) return false;
    // Written, or failed for another reason: either way it is no longer held.
    *held_len = 0;
    return true;
}

} // namespace

size_t generic_iconv_reset(conv_state *st, char **outbuf, size_t *outbytesleft)
{
    st->err = 0;
    if (outbuf != nullptr && *outbuf != nullptr) {
        auto **out = reinterpret_cast<unsigned char **>(outbuf);
        if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
        const bool bytes_kept = composing(st) && (st->hex_len != 0 || st->comp_len != 0);

        if (!flush_held(st, st->hex_buf, &st->hex_len, out, outbytesleft)) {
            errno = E2BIG;
            return static_cast<size_t>(-1);
        }
        if (st->comp_len != 0) {
            GI_ASSERT(st->from_enc != st->to_enc);
            if (!flush_held(st, st->comp_buf, &st->comp_len, out, outbytesleft)) {
                errno = E2BIG;
                return static_cast<size_t>(-1);
            }
        }
        if (bytes_kept) st->raw_len = 0;
        if (st->to_enc->output_reset != nullptr) {
            int n = st->to_enc->output_reset(st, *out, *outbytesleft);
            if (st->err == E2BIG) {
                errno = E2BIG;
                return static_cast<size_t>(-1);
            }
            if (n > 0) {
                GI_ASSERT(static_cast<size_t>(n) <= *outbytesleft);
                *out += n;
                *outbytesleft -= static_cast<size_t>(n);
            }
        }
    }
    st->err = 0;
    if (st->from_enc->init_udata != nullptr) st->from_enc->init_udata(&st->from_enc_udata);
    if (st->to_enc->init_udata != nullptr) st->to_enc->init_udata(&st->to_enc_udata);
    return 0;
}

} // namespace gi
