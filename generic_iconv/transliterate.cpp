// A substitute from the transliteration module, converted value by value into
// target incs. A value the target lacks is replaced by its own substitute,
// one level deep: one table serves every target, and a substitute Big5 has
// may be a character another target writes under another code point (the
// bullet U+2022 of Big5's A145 is CP950's U+2027). Any failure falls back to
// the default replacement.

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {
namespace {

struct substitute {
    uint32_t v[GI_UCS4_CAPACITY];
    size_t len = 0; // bytes
};

// The module's substitute for the in_len bytes of values at in.
bool substitute_of(conv_state *st, const uint32_t *in, size_t in_len, substitute &s)
{
    if (st->translit_fn(s.v, &s.len, in, in_len) == 0) return false;
    // The module's length is not trusted: one that is not whole values, or
    // more than the area holds, is a failure rather than a read past it.
    return s.len % sizeof(uint32_t) == 0 && s.len <= sizeof s.v;
}

// Converts the u bytes of values at s into list.v from index d on; where
// `again`, a value the target lacks becomes its own substitute's incs.
bool convert_values(conv_state *st, const uint32_t *s, size_t u, inc_list &list, size_t &d, bool again)
{
    while (u != 0) {
        if (d == GI_INC_LIST_CAPACITY) return false;
        const int n = st->to_enc->ucs4_to_inc(&list.v[d], s, u);
        if (n > 0 && static_cast<size_t>(n) <= u) {
            s += static_cast<size_t>(n) / sizeof(uint32_t);
            u -= static_cast<size_t>(n);
            ++d;
            continue;
        }
        substitute inner;
        if (!again || !substitute_of(st, s, sizeof *s, inner) ||
            !convert_values(st, inner.v, inner.len, list, d, false))
            return false;
        ++s;
        u -= sizeof *s;
    }
    return true;
}

} // namespace

bool transliterate_char(conv_state *st, const ucs4_area &ucs4, inc_list &list)
{
    substitute s;
    if (!substitute_of(st, ucs4.v, ucs4.len_bytes, s)) return false;
    size_t d = 0;
    if (!convert_values(st, s.v, s.len, list, d, true)) return false;
    list.len_bytes = d * sizeof(inc);
    return true;
}

} // namespace gi
