// A substitute from the transliteration module, converted value by value into
// target incs. Any failure falls back to the default replacement.

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"

namespace gi {

bool transliterate_char(conv_state *st, const ucs4_area &ucs4, inc_list &list)
{
    uint32_t substitute[GI_UCS4_CAPACITY];
    size_t len = 0;
    if (st->translit_fn(substitute, &len, ucs4.v, ucs4.len_bytes) == 0) return false;

    // The module's length is not trusted: one that is not whole values, or
    // more than the area holds, is a failure rather than a read past it.
    if (len % sizeof(uint32_t) != 0 || len > sizeof substitute) return false;

    const uint32_t *s = substitute;
    size_t u = len;
    size_t d = 0;
    while (u != 0) {
        int n = st->to_enc->ucs4_to_inc(&list.v[d], s, u);
        if (n <= 0 || static_cast<size_t>(n) > u) return false;
        s += static_cast<size_t>(n) / sizeof(uint32_t);
        u -= static_cast<size_t>(n);
        ++d;
    }
    list.len_bytes = d * sizeof(inc);
    return true;
}

} // namespace gi
