// Composition and decomposition tables. In compose mode a run of source
// characters that spells an entry's sequence is read as the entry's one inc;
// in decompose mode a target code of 0xFFFF0000 or above is written as its
// entry's sequence. Incs matched at the end of one call's input are held in
// the state for the next call.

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
        if (e.seq_len < buf_len || std::memcmp(e.seq, buf, buf_len * sizeof(inc)) != 0) continue;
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
    done,          // *c, the byte count and err describe the character
    held_unused,   // incs held from an earlier call take no part: write them first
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
    inc first_inc = INC_SKIP;
    int first_err = 0;
    size_t first_s = 0;

    for (;;) {
        inc v = INC_SKIP;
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
        if (st->err != 0 || v == INC_SKIP) {
            // A stop on an error or a skip value. With input left, or on an
            // error after a prefix match or after held incs (the last
            // character being bad), the first character goes alone and
            // nothing matched is kept.
            const bool error_after_match = st->err != 0 && (!was_first || len_at_start > 0);
            if (s > 0 || error_after_match) {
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
            return {attempt_end::done, static_cast<int>(r - s)};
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

    // The input is used up inside a possible sequence (or on a stop at the
    // first read): everything left is consumed and what matched is held.
    if (st->from_enc->save_udata != nullptr) st->from_enc->save_udata(st->from_enc_udata);
    *c = INC_SKIP;
    return {attempt_end::done, static_cast<int>(r)};
}

} // namespace

comp_read composition_read(const call_args &call, const unsigned char *p, size_t r, inc *c)
{
    conv_state *st = call.st;
    comp_read result{};
    const size_t held = st->comp_len;
    std::memcpy(result.saved, st->comp_buf, sizeof result.saved);

    attempt_result a = attempt(st, p, r, c);
    if (a.end == attempt_end::held_unused) {
        // The held incs are not part of a sequence here: they are written as
        // ordinary text before anything of this call, and the attempt starts
        // afresh. Without room they stay held.
        st->err = 0;
        if (!write_held_as_text(st, st->comp_buf, held, call.out, call.out_left) && st->err == E2BIG) {
            result.e2big = true;
            return result;
        }
        st->err = 0;
        st->comp_len = 0;
        if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
        *c = INC_SKIP;
        a = attempt(st, p, r, c);
    } else if (held > 0 && st->comp_len == 0 && st->err == 0 && *c != INC_SKIP) {
        // A full match that used held incs: they come back if the composed
        // character is not consumed.
        result.restore = held;
    }
    result.bytes = a.bytes;
    return result;
}

void restore_held_composition(conv_state *st, const comp_read &read)
{
    if (read.restore == 0) return;
    std::memcpy(st->comp_buf, read.saved, read.restore * sizeof(inc));
    st->comp_len = read.restore;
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
