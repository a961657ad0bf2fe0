// Composition and decomposition tables. In compose mode a run of source
// characters that spells an entry's sequence is read as the entry's one inc;
// in decompose mode a target code of 0xFFFF0000 or above is written as its
// entry's sequence. Incs matched at the end of one call's input, or before a
// character that the end of the input cuts, are held in the state for the
// next call.

#include <cerrno>
#include <cstring>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

namespace {

enum class match { none, full, prefix };

// The first entry, in table order, whose sequence begins with buf decides.
match compose_match(const inc *buf, size_t buf_len, const comp_entry *table, size_t comp_len, inc *code)
{
    GI_ASSERT_TEXT(buf_len && comp_len && code, "buf_len && comp_len && inc");
    for (size_t i = 0; i < comp_len; ++i) {
        const comp_entry &e = table[i];
        // The first inc first: most characters begin no entry.
        if (e.seq_len < buf_len || e.seq[0] != buf[0] || std::memcmp(e.seq, buf, buf_len * sizeof(inc)) != 0) continue;
        if (e.seq_len == buf_len) {
            *code = e.code;
            return match::full;
        }
        return match::prefix;
    }
    return match::none;
}

// One attempt from an empty or held buffer.
enum class attempt_end {
    composed,    // a full match: *c is the entry's code
    done,        // *c, the byte count and err describe one character
    held_unused, // the first held inc begins no sequence here
    incomplete,  // the input ends inside the character after a possible
                 // beginning: what matched is held, err is EINVAL
};

struct attempt_result {
    attempt_end end;
    int bytes;
};

attempt_result attempt(conv_state *st, const unsigned char *p, size_t r, inc *c)
{
    const size_t len_at_start = st->comp_len;
    const unsigned char *q = p;
    size_t s = r;
    bool first = true;
    inc first_inc = GI_INC_SKIP;
    int first_err = 0;
    size_t first_s = 0;

    for (;;) {
        inc v = GI_INC_SKIP;
        int n = read_source_char(st, q, s, &v);
        if (n > 0) {
            q += n;
            s -= static_cast<size_t>(n);
        }
        const bool was_first = first;
        if (first) {
            first = false;
            first_inc = v;
            first_err = st->err;
            first_s = s;
        }
        if (st->err != 0 || v == GI_INC_SKIP) {
            const bool after_match = !was_first || len_at_start > 0;
            if (st->err == EINVAL && !st->via_iconvstr && after_match) {
                // The input ends inside the next character: more input
                // decides. The characters matched are consumed and held,
                // the cut character is not (string mode ends the text
                // there instead, below).
                if (st->comp_len > len_at_start) hold_bytes(st, len_at_start, p, r - s);
                checkpoint_source(st);
                return {attempt_end::incomplete, static_cast<int>(r - s)};
            }
            // A stop on an error or a skip value. With input left, on an
            // error after a prefix match or after held incs (the last
            // character being bad), or on a skip value (a byte-order mark
            // interrupts a sequence wherever the call ends), the first
            // character goes alone and nothing matched is kept.
            const bool error_after_match = st->err != 0 && after_match;
            if (s > 0 || error_after_match || v == GI_INC_SKIP) {
                if (len_at_start > 0) {
                    st->comp_len = len_at_start;
                    return {attempt_end::held_unused, 0};
                }
                st->comp_len = len_at_start;
                *c = first_inc;
                st->err = first_err;
                return {attempt_end::done, static_cast<int>(r - first_s)};
            }
            break; // the input is used up
        }

        st->comp_buf[st->comp_len++] = v;
        inc code = 0;
        match m = compose_match(st->comp_buf, st->comp_len, st->comp_table, st->comp_count, &code);
        if (m == match::full) {
            st->comp_len = 0;
            *c = code;
            st->err = 0;
            return {attempt_end::composed, static_cast<int>(r - s)};
        }
        if (m == match::none) {
            if (len_at_start > 0) {
                st->comp_len = len_at_start;
                return {attempt_end::held_unused, 0};
            }
            st->comp_len = 0;
            *c = first_inc;
            st->err = first_err;
            return {attempt_end::done, static_cast<int>(r - first_s)};
        }
        if (s == 0) break; // a prefix of a longer entry at the end of the input
    }

    // The input is used up inside a possible sequence (or on an error at the
    // first read): everything left is consumed and what matched is held.
    if (st->comp_len > len_at_start) hold_bytes(st, len_at_start, p, r);
    checkpoint_source(st);
    *c = GI_INC_SKIP;
    return {attempt_end::done, static_cast<int>(r)};
}

// Writes the first held character as ordinary text; the next step begins at
// the one after it. false: no room, it stays held.
bool release_first_held(const call_args &call)
{
    conv_state *st = call.st;
    st->err = 0;
    const held_view h = held_chars(st);
    if (!write_held_as_text(st, h.v, 1, call.out, call.out_left) && st->err == E2BIG) return false;
    st->err = 0;
    drop_held(st, 1);
    if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
    return true;
}

// The outcome of a step that writes the first held character as text.
comp_read released(const call_args &call, comp_read &result)
{
    result.e2big = !release_first_held(call);
    result.released = !result.e2big;
    return result;
}

// The first k of the held characters spell an entry: they become the
// character, whose bytes are theirs; the rest stay held.
void compose_from_held(conv_state *st, size_t k, comp_read &result)
{
    const held_view h = held_chars(st);
    const size_t held = *h.len;
    const size_t total = st->raw_len;
    const size_t char_bytes = k < held ? held_bytes_of(st, k) : total;
    for (size_t i = k; i < held; ++i) h.v[i - k] = h.v[i];
    *h.len = held - k;
    if (st->raw_len != 0 && char_bytes != 0) {
        st->raw_len = char_bytes;
        result.bytes_after = total - char_bytes;
    } else {
        st->raw_len = 0;
    }
    result.held_bytes = st->raw_len;
}

} // namespace

comp_read composition_read(const call_args &call, const unsigned char *p, size_t r, inc *c)
{
    // Characters held from an earlier call come first in the text. An
    // attempt that cannot use the first of them writes it as ordinary text,
    // and the step begins again at the next one, exactly as one call over the
    // whole text would have gone on, so nothing held is lost or reordered.
    conv_state *st = call.st;
    comp_read result;
    const held_view h = held_chars(st);
    const size_t held = *h.len;
    if (held > 0) {
        result.before = snapshot_held(st);
        // The held characters are matched one at a time, as an attempt that
        // began at the first of them read them.
        inc code = 0;
        size_t k = 0;
        match m;
        do {
            ++k;
            m = compose_match(h.v, k, st->comp_table, st->comp_count, &code);
        } while (m == match::prefix && k < held);
        if (m == match::full) {
            compose_from_held(st, k, result);
            *c = code;
            st->err = 0;
            result.used_held = true;
            result.bytes = 0;
            return result;
        }
        if (m == match::none) {
            return released(call, result);
        }
        // All of them begin an entry (so there are at most three): the
        // attempt goes on with the input, in the composition buffer.
        if (h.v != st->comp_buf) {
            for (size_t i = 0; i < held; ++i) st->comp_buf[i] = h.v[i];
            st->comp_len = held;
            st->hex_len = 0;
        }
    }
    *c = GI_INC_SKIP;
    attempt_result a = attempt(st, p, r, c);
    if (a.end == attempt_end::held_unused) {
        return released(call, result);
    }
    if (a.end == attempt_end::composed && held > 0) {
        // The character's bytes are those held, then those of this call.
        result.used_held = true;
        result.held_bytes = st->raw_len;
        hold_bytes(st, held, p, static_cast<size_t>(a.bytes));
    }
    result.incomplete = a.end == attempt_end::incomplete;
    result.bytes = a.bytes;
    return result;
}

void finish_composed_char(conv_state *st, const comp_read &read)
{
    if (read.bytes_after != 0) {
        std::memmove(st->raw_buf, st->raw_buf + st->raw_len, read.bytes_after);
        st->raw_len = read.bytes_after;
    } else {
        st->raw_len = 0;
    }
}

void restore_held_composition(conv_state *st, const comp_read &read)
{
    if (read.used_held) restore_held(st, read.before);
}

const comp_entry *decomposition_lookup(const conv_state *st, inc code)
{
    for (size_t i = 0; i < st->comp_count; ++i)
        if (st->comp_table[i].code == code) return &st->comp_table[i];
    return nullptr;
}

void validate_comp_table(const conv_state *st)
{
    for (size_t i = 0; i < st->comp_count; ++i) GI_ASSERT(st->comp_table[i].seq_len <= GI_COMP_SEQ_MAX);
}

} // namespace gi
