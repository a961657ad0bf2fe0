// Hex restoration: an "IL--" or "NI--" escape with two hex digits in the
// input is turned back into the one byte it names, written straight to the
// output. The characters of an escape may arrive over several calls, cut
// anywhere, even inside a character; those matched so far are held in the
// state.

#include <cerrno>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

namespace {

// The byte that a complete escape names, from its two digit incs.
int escaped_byte(const conv_state *st, inc high, inc low)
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

// Whether c may stand at position k of an escape with this prefix.
bool accepted(const conv_state *st, const inc *prefix, size_t k, inc c)
{
    if (prefix == nullptr) return false;
    return k < 4 ? c == prefix[k] : st->from_enc->hex_to_int(c) != -1;
}

// One attempt to match an escape that begins with the held characters.
enum class attempt_end {
    complete,    // six characters spell an escape
    input_ended, // the input is used up after a possible beginning
    incomplete,  // the input ends inside the character after a possible beginning
    failed,      // no escape begins here
};

// The input ends inside a character that may still continue an escape: more
// input is needed to decide. In string mode the text ends there instead.
bool cut_inside_a_character(const conv_state *st, size_t matched)
{
    return st->err == EINVAL && !st->via_iconvstr && matched > 0;
}

attempt_end match_escape(const call_args &call, const held_view &h, inc *work, size_t *k, const unsigned char **p,
                         size_t *r)
{
    conv_state *st = call.st;
    const size_t n = *h.len;
    const inc *prefix = n > 0 ? choose_prefix(st, h.v[0]) : nullptr;
    for (*k = 0; *k < n; ++*k) {
        if (!accepted(st, prefix, *k, h.v[*k])) return attempt_end::failed;
        work[*k] = h.v[*k];
    }
    while (*k < GI_HEX_ESCAPE_LEN && *r > 0) {
        inc v = GI_INC_SKIP;
        int taken = read_source_char(st, *p, *r, &v);
        if (cut_inside_a_character(st, *k)) return attempt_end::incomplete;
        if (st->err != 0 || taken <= 0) return attempt_end::failed;
        if (*k == 0) prefix = choose_prefix(st, v);
        if (!accepted(st, prefix, *k, v)) return attempt_end::failed;
        work[(*k)++] = v;
        *p += taken;
        *r -= static_cast<size_t>(taken);
    }
    return *k == GI_HEX_ESCAPE_LEN ? attempt_end::complete : attempt_end::input_ended;
}

} // namespace

hex_outcome hex_restore(const call_args &call)
{
    conv_state *st = call.st;
    for (;;) {
        const held_view h = held_chars(st);
        const size_t n = *h.len;
        inc work[GI_HEX_ESCAPE_LEN];
        size_t k = 0;
        const unsigned char *p = *call.in;
        size_t r = *call.in_left;

        const attempt_end end = match_escape(call, h, work, &k, &p, &r);
        switch (end) {
        case attempt_end::complete:
            // Its byte goes to the output unchanged. A character is only
            // started while output room remains.
            GI_ASSERT(*call.out_left > 0);
            **call.out = static_cast<unsigned char>(escaped_byte(st, work[4], work[5]));
            *call.out += 1;
            *call.out_left -= 1;
            *call.in = p;
            *call.in_left = r;
            drop_held(st, n);
            return hex_outcome::restored;
        case attempt_end::input_ended:
        case attempt_end::incomplete:
            // What matched is consumed and held for the next call, as the
            // beginning of an escape. A character cut by the end of the input
            // stays unconsumed: the call asks for more input.
            hold_bytes(st, n, *call.in, static_cast<size_t>(p - *call.in));
            for (size_t i = 0; i < k; ++i) st->hex_buf[i] = work[i];
            st->hex_len = k;
            if (h.v != st->hex_buf) st->comp_len = 0;
            *call.in = p;
            *call.in_left = r;
            if (end == attempt_end::input_ended) return hex_outcome::held;
            checkpoint_source(st);
            return hex_outcome::incomplete;
        case attempt_end::failed:
            break;
        }

        // No escape begins here. The characters read in this attempt are
        // still in the input.
        if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
        st->err = 0;
        if (n == 0) return hex_outcome::none;
        // With a composition table the first held character may begin a
        // composed sequence: the composition read takes it from here.
        if (composing(st)) return hex_outcome::none;

        // The first held character is ordinary text, exactly as it would
        // have been had the text come in one call; the next attempt begins
        // at the character after it. Without room it stays held.
        if (!write_held_as_text(st, h.v, 1, call.out, call.out_left)) {
            if (st->err == E2BIG) return hex_outcome::stop;
        }
        st->err = 0;
        drop_held(st, 1);
        if (*call.out_left == 0) return hex_outcome::stop;
    }
}

} // namespace gi
