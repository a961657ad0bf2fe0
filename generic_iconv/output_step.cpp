// The output step (a character's target incs, all or nothing) and the
// conversion of held source incs into target incs.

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

} // namespace

bool output_step(conv_state *st, const inc *list, size_t count, unsigned char **out, size_t *out_left)
{
    const encoding_desc *to = st->to_enc;
    if (to->save_udata != nullptr) to->save_udata(st->to_enc_udata);
    unsigned char *const out0 = *out;
    const size_t left0 = *out_left;
    const bool decompose = st->comp_table != nullptr && st->comp_mode == COMP_MODE_DECOMPOSE;

    for (size_t i = 0; i < count; ++i) {
        const inc v = list[i];
        bool ok = true;
        if (decompose && v >= INC_DECOMP_FIRST) {
            // A decomposition code stands for its entry's incs; one without
            // an entry writes nothing.
            if (const comp_entry *e = decomposition_lookup(st, v)) {
                for (size_t k = 0; ok && k < e->seq_len; ++k) ok = write_inc(st, e->seq[k], out, out_left);
            }
        } else {
            ok = write_inc(st, v, out, out_left);
        }
        if (!ok) {
            *out = out0;
            *out_left = left0;
            if (to->restore_udata != nullptr) to->restore_udata(st->to_enc_udata);
            return false;
        }
    }
    return true;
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
