// The engine's open and close of a state, and its conversion call: let the
// pair's accelerator convert what it can, then the per-character step reads
// one source character, dispatches it, maps it, writes its target incs all or
// nothing (the output step) and consumes it; repeat while input and output
// room remain, then end the call. docs/engine.md follows one character
// through it.

#include "generic_iconv/generic_iconv.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/gi_assert.h"
#include "generic_iconv/translit_locate.h"

using namespace gi;

extern "C" int _generic_iconv_open(conv_state *st)
{
    GI_ASSERT(st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL);
    GI_ASSERT(!st->from_wchar || !st->to_wchar);
    GI_ASSERT(st->from_wchar? (NULL != st->from_enc->read_wchar): 1);
    GI_ASSERT(st->to_wchar? (NULL != st->to_enc->output_wchar): 1);

    int result = 1;
    if (st->from_enc->init_udata != nullptr) result = st->from_enc->init_udata(&st->from_enc_udata) > 0 ? 1 : 0;
    if (st->to_enc->init_udata != nullptr && result == 1)
        result = st->to_enc->init_udata(&st->to_enc_udata) > 0 ? 1 : 0;

    // Loaded whatever the result: the caller's close releases it. A missing
    // module or symbol only means that this state cannot transliterate.
    translit_path where;
    const char *translit = locate_translit_module(where);
    st->translit_lib = translit != nullptr ? dlopen(translit, RTLD_LAZY) : nullptr;
    if (st->translit_lib != nullptr)
        st->translit_fn = reinterpret_cast<translit_fn_t>(dlsym(st->translit_lib, "transliterate"));
    return result;
}

extern "C" void _generic_iconv_close(conv_state *st)
{
    if (st->from_enc_udata != nullptr) {
        std::free(st->from_enc_udata);
        st->from_enc_udata = nullptr;
    }
    if (st->to_enc_udata != nullptr) {
        std::free(st->to_enc_udata);
        st->to_enc_udata = nullptr;
    }
    if (st->translit_lib != nullptr) dlclose(st->translit_lib);
}

namespace {

// The end of the call, the one place it leaves: the error of the call with
// the source's private state rolled back, E2BIG when the room ran out before
// the input, or the count of input bytes converted non-identically.
size_t end_of_call(const call_args &call)
{
    conv_state *st = call.st;
    if (st->err != 0) {
        if (st->from_enc->restore_udata != nullptr) st->from_enc->restore_udata(st->from_enc_udata);
        errno = st->err;
        return static_cast<size_t>(-1);
    }
    if (*call.in_left != 0 && *call.out_left == 0) {
        st->err = E2BIG;
        errno = E2BIG;
        return static_cast<size_t>(-1);
    }
    return st->irrev_count;
}

// Advances the input past the character.
void consume(const call_args &call, size_t bytes)
{
    *call.in += bytes;
    *call.in_left -= bytes;
}

// The target incs of a character's UCS-4 values, each value mapped on its
// own, in order (a character may be several code points: a letter and its
// combining mark). false when the target lacks any of them.
bool ucs4_values_to_incs(conv_state *st, const ucs4_area &ucs4, inc_list &list)
{
    size_t made = 0;
    for (size_t i = 0; i < ucs4.len_bytes / sizeof(uint32_t); ++i) {
        const int n = st->to_enc->ucs4_to_inc(list.v + made / sizeof(inc), ucs4.v + i, sizeof(uint32_t));
        if (n <= 0) return false;
        made += static_cast<size_t>(n);
        GI_ASSERT(made <= sizeof list.v);
    }
    list.len_bytes = made;
    return true;
}

// The mapping: one source inc to target incs, through the direct conversion
// hook or through UCS-4. Returns the list to write, or hands the character
// to the illegal or non-identical handling.
handled map_character(conv_state *st, const source_char &ch, inc_list &list)
{
    ucs4_area ucs4;
    ucs4.len_bytes = 0;
    if (st->direct_conv != nullptr) {
        int r = st->direct_conv(list.v, ch.c);
        if (r == -1) return handle_illegal(st, ch, list);
        if (r == 0) return handle_non_identical(st, ch, ucs4, list);
        list.len_bytes = sizeof(inc);
        return handled::write_list;
    }
    if (composing(st) && ch.c >= INC_DECOMP_FIRST) {
        // A composition code names no source character: the target maps it.
        ucs4.v[0] = ch.c;
        ucs4.len_bytes = sizeof(uint32_t);
    } else if (st->from_enc->inc_to_ucs4(ucs4.v, &ucs4.len_bytes, ch.c) <= 0) {
        return handle_illegal(st, ch, list);
    }
    GI_ASSERT(ucs4.len_bytes <= sizeof ucs4.v && ucs4.len_bytes % sizeof(uint32_t) == 0);
    if (!ucs4_values_to_incs(st, ucs4, list)) return handle_non_identical(st, ch, ucs4, list);
    return handled::write_list;
}

enum class dispatched {
    write_list, // the list goes to the output step
    skip,       // consumed, nothing to write
    stop,       // end the call in front of the character
};

dispatched after(handled h) { return h == handled::stop ? dispatched::stop : dispatched::write_list; }

// The tests made on a character just read, in their order: a read error,
// then NUL, then the skip value, then the same descriptor on both sides,
// then the mapping.
dispatched dispatch(conv_state *st, const source_char &ch, inc_list &list)
{
    list.len_bytes = 0;
    if (st->err != 0) {
        // An incomplete character counts as illegal only in string mode;
        // any other error ends the call with the character unconsumed.
        if (st->err == EILSEQ || (st->err == EINVAL && st->via_iconvstr)) return after(handle_illegal(st, ch, list));
        return dispatched::stop;
    }
    if (ch.c == INC_NUL) {
        if (!st->via_iconvstr) {
            list.v[0] = INC_NUL;
            list.len_bytes = sizeof(inc);
            return dispatched::write_list;
        }
        // In string mode a NUL ends the text unless it is kept; a kept NUL
        // writes nothing.
        return (st->flags & STR_KEEP_NUL) != 0 ? dispatched::write_list : dispatched::stop;
    }
    if (ch.c == INC_SKIP) return dispatched::skip;
    if (st->from_enc == st->to_enc) {
        list.v[0] = ch.c;
        list.len_bytes = sizeof(inc);
        return dispatched::write_list;
    }
    return after(map_character(st, ch, list));
}

} // namespace

extern "C" size_t _generic_iconv(conv_state *st, const char **inbuf, size_t *inbytesleft, char **outbuf,
                                 size_t *outbytesleft)
{
    // The start of the call: a call without input ends the text.
    if (st == nullptr) {
        errno = EBADF;
        return static_cast<size_t>(-1);
    }
    if (inbuf == nullptr || *inbuf == nullptr) return generic_iconv_reset(st, outbuf, outbytesleft);

    st->irrev_count = 0;
    st->err = 0;
    errno = 0;
    const call_args call{st, reinterpret_cast<const unsigned char **>(inbuf), inbytesleft,
                         reinterpret_cast<unsigned char **>(outbuf), outbytesleft};
    if (*inbytesleft == 0 || *outbytesleft == 0) return end_of_call(call);
    if (st->comp_table != nullptr) validate_comp_table(st);

    inc_list list;
    // The pair's accelerator, if any, converts what it can in front of each
    // per-character step.
    accelerated bulk;
    const bool accelerate = begin_accelerated(call, bulk);
    for (;;) {
        if (accelerate) {
            bulk.accel->run(&bulk.call);
            if (*call.in_left == 0 || *call.out_left == 0) break;
        }
        // The per-character step: checkpoint, hex restoration, read.
        const unsigned char *p = *call.in;
        const size_t r = *call.in_left;
        checkpoint_source(st);

        if ((st->flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) != 0) {
            hex_outcome h = hex_restore(call);
            if (h == hex_outcome::held) {
                size_t src_len = *call.in_left;
                GI_ASSERT(src_len == 0);
                break;
            }
            if (h == hex_outcome::incomplete || h == hex_outcome::stop) break;
            if (h == hex_outcome::restored) {
                if (*call.in_left == 0 || *call.out_left == 0) break;
                continue;
            }
        }

        source_char ch;
        ch.bytes = p;
        comp_read composed;
        int bytes;
        if (composing(st)) {
            composed = composition_read(call, p, r, &ch.c);
            if (composed.e2big) break;
            if (composed.released) {
                if (*call.out_left == 0) break;
                continue;
            }
            if (composed.incomplete) {
                // Held for the next call, which completes the character that
                // the end of this input cuts.
                consume(call, static_cast<size_t>(composed.bytes));
                break;
            }
            bytes = composed.bytes;
        } else {
            bytes = read_source_char(st, p, r, &ch.c);
        }
        ch.count = static_cast<size_t>(bytes);
        ch.occupied = ch.count + composed.held_bytes;

        const bool incomplete_tail = st->err == EINVAL;
        const size_t counted_before = st->irrev_count;
        const dispatched d = dispatch(st, ch, list);
        if (d == dispatched::skip) {
            // A composed character may be the skip value too; the bytes of
            // the held characters it used are then done with.
            if (composed.used_held) finish_composed_char(st, composed);
            consume(call, ch.count);
            if (*call.in_left == 0 || *call.out_left == 0) break;
            continue;
        }
        if (d == dispatched::stop) {
            restore_held_composition(st, composed);
            break;
        }

        // The output step. A write that fails for any reason leaves the
        // character unconsumed (and uncounted: the call that consumes it
        // counts it) and ends the call; one that records nothing is reported
        // as illegal input.
        if (!output_step(st, list.v, list.count(), call.out, call.out_left)) {
            if (st->err == 0) st->err = EILSEQ;
            st->irrev_count = counted_before;
            restore_held_composition(st, composed);
            break;
        }
        if (composed.used_held) {
            finish_composed_char(st, composed);
        } else {
            st->raw_len = 0;
        }

        // Consume and go on. An incomplete tail handled in string mode
        // takes all the input that is left.
        if (incomplete_tail) {
            GI_ASSERT(st->via_iconvstr);
            consume(call, *call.in_left);
        } else {
            consume(call, ch.count);
        }
        if (*call.in_left == 0 || *call.out_left == 0) break;
    }
    return end_of_call(call);
}
