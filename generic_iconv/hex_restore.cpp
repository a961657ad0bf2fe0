// Hex restoration: an "IL--" or "NI--" escape with two hex digits in the
// input is turned back into the one byte it names, written straight to the
// output. The characters of an escape may arrive over several calls; those
// matched so far are held in the state.

#include <cerrno>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

namespace {

// The byte of a complete escape from its two digit incs.
int toDecml(const conv_state *st, inc high, inc low)
{
    int i0 = st->from_enc->hex_to_int(high);
    int i1 = st->from_enc->hex_to_int(low);
    GI_ASSERT(i0 != -1 && i1 != -1);
    return i0 * 16 + i1;
}

// The prefix an escape beginning with first would have, with the flags of
// the moment; the illegal prefix wins when both begin alike.
const inc *choose_prefix(const conv_state *st, inc first)
{
    const inc *prefix = nullptr;
    if ((st->flags & NONID_FROM_HEX) != 0 && first == st->from_enc->non_id_prefix[0])
        prefix = st->from_enc->non_id_prefix;
    if ((st->flags & ILSEQ_FROM_HEX) != 0 && first == st->from_enc->illegal_prefix[0])
        prefix = st->from_enc->illegal_prefix;
    return prefix;
}

} // namespace

hex_outcome hex_restore(const call_args &call)
{
    conv_state *st = call.st;
    const size_t n = st->hex_len;
    inc work[GI_HEX_ESCAPE_LEN];
    for (size_t i = 0; i < n; ++i) work[i] = st->hex_buf[i];
    size_t k = n;
    const unsigned char *p = *call.in;
    size_t r = *call.in_left;

    // Matching: read characters until six are matched or the input ends.
    bool matching = true;
    while (matching && k < GI_HEX_ESCAPE_LEN && r > 0) {
        work[k] = INC_SKIP;
        int taken = read_source_char(st, p, r, &work[k]);
        st->hex_buf[st->hex_len] = work[k];
        if (st->err != 0 || taken <= 0) break;
        const inc *prefix = choose_prefix(st, st->hex_buf[0]);
        if (prefix == nullptr) break;
        if (k < 4 ? work[k] != prefix[k] : st->from_enc->hex_to_int(work[k]) == -1) break;
        p += taken;
        r -= static_cast<size_t>(taken);
        ++k;
        ++st->hex_len;
    }

    if (k == GI_HEX_ESCAPE_LEN) {
        // A complete escape: its byte goes to the output unchanged. A
        // character is only started while output room remains.
        GI_ASSERT(*call.out_left > 0);
        **call.out = static_cast<unsigned char>(toDecml(st, work[4], work[5]));
        *call.out += 1;
        *call.out_left -= 1;
        *call.in = p;
        *call.in_left = r;
        st->hex_len = 0;
        return hex_outcome::restored;
    }
    if (r == 0) {
        // The input ended inside an escape: what matched is consumed and held.
        *call.in = p;
        *call.in_left = 0;
        return hex_outcome::held;
    }

    // No escape here. Characters held from an earlier call are written as
    // ordinary text first; without room they stay held.
    st->hex_len = n;
    if (n > 0) {
        st->err = 0;
        if (!write_held_as_text(st, st->hex_buf, n, call.out, call.out_left) && st->err == E2BIG)
            return hex_outcome::e2big;
    }
    if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
    st->err = 0;
    st->hex_len = 0;
    return hex_outcome::none;
}

} // namespace gi
