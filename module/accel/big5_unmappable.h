// How a kernel that writes Big5 writes a character that the table lacks,
// for the action of the call's flags (gi_nonid_action_of): dropped, or the
// substitute bytes that gi_substitutes_of makes from the target's descriptor
// (Table::desc), written as the per-character step writes them;
// transliteration is the step's. Shared by the kernels of every pair into
// Big5.
#ifndef MODULE_ACCEL_BIG5_UNMAPPABLE_H
#define MODULE_ACCEL_BIG5_UNMAPPABLE_H

#include <cstddef>
#include <cstring>

#include "generic_iconv/accelerator.h"
#include "module/accel/kernel.h"

// Each kernel's file has a copy of its own, which the compiler inlines.
namespace {

using accel::cursor;

// How the loop writes a character that the table lacks, for one action of
// the flags, from the substitutes of the target descriptor. The common forms,
// a replacement of one byte and an escape of a four-byte prefix and one-byte
// digits, are written with stores of a fixed size; any other form byte by
// byte as the substitutes give it.
struct unmappable_writer {
    enum class form { step, drop, one_byte, replacement, escape_6, escape } how = form::step;
    const gi_substitutes *subst = nullptr;
    unsigned char byte = 0;      // one_byte: the replacement
    unsigned char prefix[4] = {}; // escape_6: the prefix
    unsigned char digit[16] = {}; // escape_6: the digits
};

inline unmappable_writer writer_of(gi_nonid_action action, const gi_substitutes *s)
{
    unmappable_writer w;
    w.subst = s;
    if (action == GI_NONID_DROP) {
        w.how = unmappable_writer::form::drop;
    } else if (s == nullptr || action == GI_NONID_TRANSLIT) {
        w.how = unmappable_writer::form::step;
    } else if (action == GI_NONID_REPLACE) {
        w.how = s->replacement_len == 1 ? unmappable_writer::form::one_byte : unmappable_writer::form::replacement;
        w.byte = s->replacement[0];
    } else {
        bool six = s->prefix_len == 4;
        for (int d = 0; d < 16; ++d) {
            six = six && s->digit_len[d] == 1;
            w.digit[d] = s->digit[d][0];
        }
        std::memcpy(w.prefix, s->prefix, 4);
        w.how = six ? unmappable_writer::form::escape_6 : unmappable_writer::form::escape;
    }
    return w;
}

// The writer of each action, made once, at the first call: the substitutes
// depend only on the target's descriptor, which never changes.
struct writers {
    gi_substitutes replacement_bytes, escape_bytes;
    unmappable_writer drop, step, replace, escape;

    explicit writers(const encoding_desc *to_enc)
    {
        const bool replacement = gi_substitutes_of(to_enc, GI_NONID_REPLACE, &replacement_bytes) != 0;
        const bool escaped = gi_substitutes_of(to_enc, GI_NONID_TO_HEX, &escape_bytes) != 0;
        drop = writer_of(GI_NONID_DROP, nullptr);
        step = writer_of(GI_NONID_TRANSLIT, nullptr);
        replace = writer_of(GI_NONID_REPLACE, replacement ? &replacement_bytes : nullptr);
        escape = writer_of(GI_NONID_TO_HEX, escaped ? &escape_bytes : nullptr);
    }
    writers(const writers &) = delete; // the writers point into their own substitutes
    writers &operator=(const writers &) = delete;
};

template <class Table> inline const unmappable_writer &writer_for(gi_nonid_action action)
{
    static const writers w(Table::desc());
    switch (action) {
    case GI_NONID_DROP: return w.drop;
    case GI_NONID_REPLACE: return w.replace;
    case GI_NONID_TO_HEX: return w.escape;
    case GI_NONID_TRANSLIT: break;
    }
    return w.step;
}

// The escape of the character whose n bytes are at in: for each byte the
// prefix and its two digits. False, writing nothing, when it does not fit.
inline bool put_escape(const gi_substitutes &s, const unsigned char *in, size_t n, cursor &c)
{
    size_t len = n * s.prefix_len;
    for (size_t i = 0; i < n; ++i) len += s.digit_len[in[i] >> 4] + s.digit_len[in[i] & 0xF];
    if (len > c.out_left()) return false;
    unsigned char *o = c.out;
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(o, s.prefix, s.prefix_len);
        o += s.prefix_len;
        for (unsigned d : {unsigned{in[i]} >> 4, unsigned{in[i]} & 0xFu}) {
            std::memcpy(o, s.digit[d], s.digit_len[d]);
            o += s.digit_len[d];
        }
    }
    c.out += len;
    return true;
}

// Writes the character whose n bytes (1 to 4) are at c.in as w says in the
// form how (w.how, which the caller keeps where no store can change it),
// leaving c.in to the caller; false when it is the step's (its form, or too
// little room).
inline bool put_unmappable(unmappable_writer::form how, const unmappable_writer &w, size_t n, cursor &c)
{
    const unsigned char *const in = c.in;
    using form = unmappable_writer::form;
    switch (how) {
    case form::drop:
        return true;
    case form::one_byte:
        *c.out++ = w.byte; // the loop starts no character without room
        return true;
    case form::replacement: {
        const size_t len = w.subst->replacement_len;
        if (c.out_left() < len) return false;
        std::memcpy(c.out, w.subst->replacement, len);
        c.out += len;
        return true;
    }
    case form::escape_6:
        if (c.out_left() < 6 * n) return false;
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(c.out + 6 * i, w.prefix, 4);
            c.out[6 * i + 4] = w.digit[in[i] >> 4];
            c.out[6 * i + 5] = w.digit[in[i] & 0xF];
        }
        c.out += 6 * n;
        return true;
    case form::escape:
        return put_escape(*w.subst, in, n, c);
    case form::step:
        break;
    }
    return false;
}

} // namespace

#endif
