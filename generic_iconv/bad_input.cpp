// What becomes of an illegal character and of one without an identical
// target: dropped, replaced, written as hexadecimal escapes, transliterated,
// or the end of the call. The flags are tested in a fixed order, each read
// afresh.

#include <cerrno>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

const uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4] = {0x49, 0x4C, 0x2D, 0x2D};
const uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4] = {0x4E, 0x49, 0x2D, 0x2D};

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// One UCS-4 value as exactly one target inc.
inc one_target_inc(conv_state *st, uint32_t value)
{
    inc c = 0;
    int len = st->to_enc->ucs4_to_inc(&c, &value, sizeof value);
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
    for (int i = 0; i < 4; ++i) {
        uint32_t value = prefix[i];
        int len = st->to_enc->ucs4_to_inc(&pre[i], &value, sizeof value);
        GI_ASSERT(len == sizeof(unsigned));
    }
    inc *d = out;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        for (int k = 0; k < 4; ++k) *d++ = pre[k];
        const unsigned nibbles[2] = {unsigned{b} >> 4, unsigned{b} & 0xFu};
        for (unsigned nibble : nibbles) {
            uint32_t digit = static_cast<unsigned char>(HEX_DIGITS[nibble]);
            int len = st->to_enc->ucs4_to_inc(d, &digit, sizeof digit);
            GI_ASSERT(len == sizeof(unsigned));
            ++d;
        }
    }
    return static_cast<size_t>(d - out) * sizeof(inc);
}

handled handle_illegal(conv_state *st, const source_char &ch, inc_list &list)
{
    if ((st->flags & ILSEQ_DROP) != 0) {
        st->err = 0;
        list.len_bytes = 0;
        return handled::write_list;
    }
    if ((st->flags & STR_REPLACE_BAD) != 0) {
        const encoding_desc *to = st->to_enc;
        const size_t n = to->non_id_char_len / sizeof(uint32_t);
        GI_ASSERT(n <= GI_INC_LIST_CAPACITY);
        for (size_t i = 0; i < n; ++i) list.v[i] = one_target_inc(st, to->non_id_char[i]);
        list.len_bytes = n * sizeof(inc);
        st->err = 0;
        return handled::write_list;
    }
    if ((st->flags & ILSEQ_TO_HEX) != 0) {
        st->err = 0;
        return escape(st, GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX, ch.bytes, ch.count, list);
    }
    // Not handled: a read error keeps its code, a mapping failure is EILSEQ.
    if (st->err == 0) st->err = EILSEQ;
    return handled::stop;
}

handled handle_non_identical(conv_state *st, const source_char &ch, ucs4_area &ucs4, inc_list &list)
{
    st->irrev_count += ch.occupied;
    const uint32_t flags = st->flags;
    if ((flags & NONID_DROP) != 0) {
        list.len_bytes = 0;
        return handled::write_list;
    }
    if ((flags & NONID_TO_HEX) != 0) return escape(st, GENERIC_NON_ID_UCS4_REPLACE_PREFIX, ch.bytes, ch.count, list);
    if ((flags & NONID_TRANSLIT) != 0 && st->translit_fn != nullptr) {
        if (ucs4.len_bytes == 0 && st->direct_conv != nullptr) {
            if (st->from_enc->inc_to_ucs4(ucs4.v, &ucs4.len_bytes, ch.c) <= 0) ucs4.len_bytes = 0;
            GI_ASSERT(ucs4.len_bytes <= sizeof ucs4.v);
        }
        if (ucs4.len_bytes != 0 && transliterate_char(st, ucs4, list)) {
            count_transliterated(st);
            return handled::write_list;
        }
    }
    // The default replacement is copied as target incs, without mapping.
    const encoding_desc *to = st->to_enc;
    GI_ASSERT(to->non_id_char_len <= sizeof list.v);
    const size_t n = to->non_id_char_len / sizeof(uint32_t);
    for (size_t i = 0; i < n; ++i) list.v[i] = to->non_id_char[i];
    list.len_bytes = to->non_id_char_len;
    return handled::write_list;
}

} // namespace gi
