// Characters that an earlier call consumed and whose conversion is still
// open: the beginning of a possible escape (hex_buf) or of a possible
// composed sequence (comp_buf). They stand in front of the input, and only
// one of the two buffers holds them at a time, so that each character step
// finds them in text order.
//
// While a composition table is in use their bytes are kept as well, in
// raw_buf (raw_len counting them all): an escape of a composed character
// that begins with held characters renders all of its bytes, as it would in
// one call. raw_len 0 with characters held means their bytes are unknown
// (they did not fit, or were held before the table was installed); such an
// escape renders the bytes of the current call only.

#include <cstring>

#include "generic_iconv/engine_internal.h"

namespace gi {

held_view held_chars(conv_state *st)
{
    if (st->hex_len != 0) return {st->hex_buf, &st->hex_len};
    return {st->comp_buf, &st->comp_len};
}

void hold_bytes(conv_state *st, size_t held_before, const unsigned char *bytes, size_t count)
{
    if (!composing(st) || count == 0) return;
    if (held_before == 0) {
        st->raw_len = 0;
    } else if (st->raw_len == 0) {
        return; // the bytes of the earlier characters are unknown
    }
    if (st->raw_len + count > GI_RAW_BUF_SIZE) {
        st->raw_len = 0;
        return;
    }
    std::memcpy(st->raw_buf + st->raw_len, bytes, count);
    st->raw_len += count;
}

size_t held_bytes_of(conv_state *st, size_t k)
{
    // Each character's length is found by reading the kept bytes again; the
    // source's private state is put back afterwards.
    size_t pos = 0;
    for (size_t i = 0; i < k && st->raw_len != 0; ++i) {
        inc c = GI_INC_SKIP;
        const int n = read_source_char(st, st->raw_buf + pos, st->raw_len - pos, &c);
        if (st->err != 0 || n <= 0 || static_cast<size_t>(n) > st->raw_len - pos) {
            st->raw_len = 0; // not the bytes of the held characters
            pos = 0;
        } else {
            pos += static_cast<size_t>(n);
        }
    }
    st->err = 0;
    if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
    return pos;
}

void drop_held(conv_state *st, size_t k)
{
    held_view h = held_chars(st);
    if (k == 0 || *h.len == 0) return;
    if (k > *h.len) k = *h.len;
    const bool bytes_kept = composing(st) && st->raw_len != 0;
    if (bytes_kept && k < *h.len) {
        const size_t b = held_bytes_of(st, k);
        std::memmove(st->raw_buf, st->raw_buf + b, st->raw_len - b);
        st->raw_len -= b;
    }
    for (size_t i = k; i < *h.len; ++i) h.v[i - k] = h.v[i];
    *h.len -= k;
    if (bytes_kept && *h.len == 0) st->raw_len = 0;
}

held_snapshot snapshot_held(const conv_state *st)
{
    held_snapshot s;
    std::memcpy(s.hex_buf, st->hex_buf, sizeof s.hex_buf);
    std::memcpy(s.comp_buf, st->comp_buf, sizeof s.comp_buf);
    std::memcpy(s.raw_buf, st->raw_buf, sizeof s.raw_buf);
    s.hex_len = st->hex_len;
    s.comp_len = st->comp_len;
    s.raw_len = st->raw_len;
    return s;
}

void restore_held(conv_state *st, const held_snapshot &s)
{
    std::memcpy(st->hex_buf, s.hex_buf, sizeof s.hex_buf);
    std::memcpy(st->comp_buf, s.comp_buf, sizeof s.comp_buf);
    std::memcpy(st->raw_buf, s.raw_buf, sizeof s.raw_buf);
    st->hex_len = s.hex_len;
    st->comp_len = s.comp_len;
    st->raw_len = s.raw_len;
}

} // namespace gi
