// The output step (a character's target incs, all or nothing: a list that
// does not fit leaves the caller's room as it was) and the conversion of held
// source incs into target incs.

#include <cstring>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

namespace {

// Writes one inc at the output position; false on a failed write.
inline bool write_inc(conv_state *st, inc v, unsigned char **out, size_t *out_left)
{
    int n = st->to_wchar ? st->to_enc->output_wchar(st, v, *out, *out_left)
                         : st->to_enc->output_char(st, v, *out, *out_left);
    if (n <= 0) return false;
    size_t written = static_cast<size_t>(n);
    GI_ASSERT(written <= *out_left);
    *out += written;
    *out_left -= written;
    return true;
}

// Writes the list (expanding decomposition codes) at *out; false at the
// first failed write.
bool write_list(conv_state *st, const inc *list, size_t count, unsigned char **out, size_t *out_left)
{
    const bool decompose = st->comp_table != nullptr && st->comp_mode == GI_COMP_MODE_DECOMPOSE;
    for (size_t i = 0; i < count; ++i) {
        const inc v = list[i];
        if (decompose && v >= GI_INC_DECOMP_FIRST) {
            // A decomposition code stands for its entry's incs; one without
            // an entry writes nothing.
            if (const comp_entry *e = decomposition_lookup(st, v)) {
                for (size_t k = 0; k < e->seq_len; ++k)
                    if (!write_inc(st, e->seq[k], out, out_left)) return false;
            }
        } else if (!write_inc(st, v, out, out_left)) {
            return false;
        }
    }
    return true;
}

// Whether the list is one write: an encoding makes a write whole or not at
// all (a failed write stores nothing).
inline bool one_write(const conv_state *st, const inc *list, size_t count)
{
    return count == 1 && (list[0] < GI_INC_DECOMP_FIRST || st->comp_table == nullptr ||
                          st->comp_mode != GI_COMP_MODE_DECOMPOSE);
}

// Room for the output of any list of this system's encodings: an escape of
// 21 bytes, or 128 incs of up to four bytes with every decomposition code
// expanded to four incs. In less room than this a list of several writes is
// written here first, so that one that does not fit leaves none of its bytes
// in the caller's room.
constexpr size_t STAGE_SIZE = 2048;

// Several writes, all or nothing; false leaves *out and *out_left as they
// were.
bool write_several(conv_state *st, const inc *list, size_t count, unsigned char **out, size_t *out_left)
{
    unsigned char *const out0 = *out;
    const size_t left0 = *out_left;
    if (left0 >= STAGE_SIZE) {
        // In place: a list that fails here needs more than STAGE_SIZE bytes,
        // which no encoding of this system makes.
        if (write_list(st, list, count, out, out_left)) return true;
        *out = out0;
        *out_left = left0;
        return false;
    }
    unsigned char stage[STAGE_SIZE];
    unsigned char *s = stage;
    size_t s_left = left0;
    if (!write_list(st, list, count, &s, &s_left)) return false;
    const size_t n = static_cast<size_t>(s - stage);
    std::memcpy(out0, stage, n);
    *out = out0 + n;
    *out_left = left0 - n;
    return true;
}

} // namespace

bool output_step(conv_state *st, const inc *list, size_t count, unsigned char **out, size_t *out_left)
{
    const encoding_desc *to = st->to_enc;
    if (to->save_udata != nullptr) to->save_udata(st->to_enc_udata);
    const bool written = one_write(st, list, count) ? write_inc(st, list[0], out, out_left)
                                                    : write_several(st, list, count, out, out_left);
    if (!written && to->restore_udata != nullptr) to->restore_udata(st->to_enc_udata);
    return written;
}

size_t incs_to_incs(conv_state *st, const inc *held, size_t n, inc *out)
{
    size_t produced = 0;
    for (size_t i = 0; i < n; ++i) {
        int ret_len;
        if (st->direct_conv != nullptr) {
            ret_len = st->direct_conv(out + produced, held[i]);
            GI_ASSERT(ret_len > 0);
            produced += 1;
            continue;
        }
        uint32_t ucs4[GI_UCS4_CAPACITY];
        size_t ucs4_len = 0;
        ret_len = st->from_enc->inc_to_ucs4(ucs4, &ucs4_len, held[i]);
        GI_ASSERT(ret_len > 0);
        GI_ASSERT(ucs4_len <= sizeof ucs4);
        // Converted into an area of its own, so that an encoding that makes
        // many incs of one value cannot run past the caller's list.
        inc converted[GI_INC_LIST_CAPACITY];
        ret_len = st->to_enc->ucs4_to_inc(converted, ucs4, ucs4_len);
        GI_ASSERT(ret_len > 0);
        size_t k = static_cast<size_t>(ret_len) / sizeof(inc);
        GI_ASSERT(produced + k <= GI_INC_LIST_CAPACITY);
        std::memcpy(out + produced, converted, k * sizeof(inc));
        produced += k;
    }
    return produced;
}

bool write_held_as_text(conv_state *st, const inc *held, size_t n, unsigned char **out, size_t *out_left)
{
    inc list[GI_INC_LIST_CAPACITY];
    size_t count = n;
    if (st->from_enc == st->to_enc) {
        std::memcpy(list, held, n * sizeof(inc));
    } else {
        count = incs_to_incs(st, held, n, list);
    }
    return output_step(st, list, count, out, out_left);
}

} // namespace gi
