// What becomes of an illegal character and of one without an identical
// target: dropped, replaced, written as hexadecimal escapes, transliterated,
// or the end of the call, as gi_illegal_action_of and gi_nonid_action_of
// order the flags. The replacement and the escapes are made here, for the
// per-character step and, as bytes, for a pair's kernels.

#include <cerrno>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

extern "C" {
const uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4] = {
    GI_ILLEGAL_ESCAPE_PREFIX[0], GI_ILLEGAL_ESCAPE_PREFIX[1], GI_ILLEGAL_ESCAPE_PREFIX[2], GI_ILLEGAL_ESCAPE_PREFIX[3]};
const uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4] = {
    GI_NON_ID_ESCAPE_PREFIX[0], GI_NON_ID_ESCAPE_PREFIX[1], GI_NON_ID_ESCAPE_PREFIX[2], GI_NON_ID_ESCAPE_PREFIX[3]};
}

namespace gi {

namespace {

constexpr char HEX_DIGITS[] = GI_HEX_DIGITS;
static_assert(sizeof HEX_DIGITS == 17 && sizeof GI_ILLEGAL_ESCAPE_PREFIX == 5 && sizeof GI_NON_ID_ESCAPE_PREFIX == 5);

// One UCS-4 value as exactly one inc of the encoding.
inc one_target_inc(const encoding_desc *to, uint32_t value)
{
    inc c = 0;
    int len = to->ucs4_to_inc(&c, &value, sizeof value);
    GI_ASSERT(len == sizeof(unsigned));
    return c;
}

// The bytes an escape renders: those the encoding recorded, else the
// character's bytes in the input.
handled escape(conv_state *st, const uint32_t prefix[4], const unsigned char *bytes, size_t count, inc_list &list)
{
    if (st->raw_len != 0) {
        GI_ASSERT(st->raw_len <= GI_RAW_LEN_MAX);
        bytes = st->raw_buf;
        count = st->raw_len;
    }
    GI_ASSERT(count <= GI_RAW_LEN_MAX);
    list.len_bytes = replace_with_hex_string(st, prefix, bytes, count, list.v);
    return handled::write_list;
}

} // namespace

size_t replace_with_hex_string(conv_state *st, const uint32_t prefix[4], const unsigned char *bytes, size_t count,
                               inc *out)
{
    inc pre[4];
    for (int i = 0; i < 4; ++i) pre[i] = one_target_inc(st->to_enc, prefix[i]);
    inc *d = out;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        for (int k = 0; k < 4; ++k) *d++ = pre[k];
        *d++ = one_target_inc(st->to_enc, static_cast<unsigned char>(HEX_DIGITS[b >> 4]));
        *d++ = one_target_inc(st->to_enc, static_cast<unsigned char>(HEX_DIGITS[b & 0xF]));
    }
    return static_cast<size_t>(d - out) * sizeof(inc);
}

handled handle_illegal(conv_state *st, const source_char &ch, inc_list &list)
{
    switch (gi_illegal_action_of(st)) {
    case GI_ILLEGAL_DROP:
        st->err = 0;
        list.len_bytes = 0;
        return handled::write_list;
    case GI_ILLEGAL_REPLACE: {
        const encoding_desc *to = st->to_enc;
        const size_t n = to->non_id_char_len / sizeof(uint32_t);
        GI_ASSERT(n <= GI_INC_LIST_CAPACITY);
        for (size_t i = 0; i < n; ++i) list.v[i] = one_target_inc(st->to_enc, to->non_id_char[i]);
        list.len_bytes = n * sizeof(inc);
        st->err = 0;
        return handled::write_list;
    }
    case GI_ILLEGAL_TO_HEX:
        st->err = 0;
        return escape(st, GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX, ch.bytes, ch.count, list);
    case GI_ILLEGAL_FAIL:
        break;
    }
    // Not handled: a read error keeps its code, a mapping failure is EILSEQ.
    if (st->err == 0) st->err = EILSEQ;
    return handled::stop;
}

handled handle_non_identical(conv_state *st, const source_char &ch, ucs4_area &ucs4, inc_list &list)
{
    st->irrev_count += ch.occupied;
    switch (gi_nonid_action_of(st)) {
    case GI_NONID_DROP:
        list.len_bytes = 0;
        return handled::write_list;
    case GI_NONID_TO_HEX:
        return escape(st, GENERIC_NON_ID_UCS4_REPLACE_PREFIX, ch.bytes, ch.count, list);
    case GI_NONID_TRANSLIT:
        if (ucs4.len_bytes == 0 && st->direct_conv != nullptr) {
            if (st->from_enc->inc_to_ucs4(ucs4.v, &ucs4.len_bytes, ch.c) <= 0) ucs4.len_bytes = 0;
            GI_ASSERT(ucs4.len_bytes <= sizeof ucs4.v);
        }
        if (ucs4.len_bytes != 0 && transliterate_char(st, ucs4, list)) {
            count_transliterated(st);
            return handled::write_list;
        }
        break; // no substitute: the replacement
    case GI_NONID_REPLACE:
        break;
    }
    // The default replacement is copied as target incs, without mapping.
    const encoding_desc *to = st->to_enc;
    GI_ASSERT(to->non_id_char_len <= sizeof list.v);
    const size_t n = to->non_id_char_len / sizeof(uint32_t);
    for (size_t i = 0; i < n; ++i) list.v[i] = to->non_id_char[i];
    list.len_bytes = to->non_id_char_len;
    return handled::write_list;
}

namespace {

// The bytes the output_char of st's target writes for incs, into out (room
// for size); false when they do not fit.
bool written_bytes(conv_state *st, const inc *v, size_t count, unsigned char *out, size_t size, size_t *len)
{
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const int w = st->to_enc->output_char(st, v[i], out + n, size - n);
        if (w <= 0 || static_cast<size_t>(w) > size - n) return false;
        n += static_cast<size_t>(w);
    }
    *len = n;
    return true;
}

} // namespace

} // namespace gi

extern "C" int gi_substitutes_of(const encoding_desc *to, gi_nonid_action action, gi_substitutes *s)
{
    using gi::one_target_inc;
    // A target with private state may write other bytes for the same incs
    // later in a text; one without writes what the inc alone decides, so a
    // state of its own serves to write them.
    if (to->init_udata != nullptr) return 0;
    conv_state st{};
    st.to_enc = to;
    if (action == GI_NONID_REPLACE) {
        const size_t n = to->non_id_char_len / sizeof(uint32_t);
        return gi::written_bytes(&st, to->non_id_char, n, s->replacement, sizeof s->replacement,
                                 &s->replacement_len)
                   ? 1
                   : 0;
    }
    if (action != GI_NONID_TO_HEX) return 0;
    inc pre[4];
    for (int i = 0; i < 4; ++i) pre[i] = one_target_inc(to, GENERIC_NON_ID_UCS4_REPLACE_PREFIX[i]);
    if (!gi::written_bytes(&st, pre, 4, s->prefix, sizeof s->prefix, &s->prefix_len)) return 0;
    for (unsigned d = 0; d < 16; ++d) {
        const inc digit = one_target_inc(to, static_cast<unsigned char>(gi::HEX_DIGITS[d]));
        size_t len = 0;
        if (!gi::written_bytes(&st, &digit, 1, s->digit[d], sizeof s->digit[d], &len)) return 0;
        s->digit_len[d] = static_cast<unsigned char>(len);
    }
    return 1;
}
