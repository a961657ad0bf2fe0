// What: the engine's open and close of a state, and its conversion call:
// turns of the pair's accelerator and of the per-character step (read,
// dispatch, map, output step, consume) until the input or the room is used
// up, then the end of the call.
// Contract: _generic_iconv in generic_iconv.h (the iconv contract; nothing
// past the reported output; a failing character left unconsumed).
// Why: the one loop every module runs; docs/engine.md follows one character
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
    if (composing(st) && ch.c >= GI_INC_DECOMP_FIRST) {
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
    if (ch.c == GI_INC_NUL) {
        if (!st->via_iconvstr) {
            list.v[0] = GI_INC_NUL;
            list.len_bytes = sizeof(inc);
            return dispatched::write_list;
        }
        // In string mode a NUL ends the text unless it is kept; a kept NUL
        // writes nothing.
        return (st->flags & STR_KEEP_NUL) != 0 ? dispatched::write_list : dispatched::stop;
    }
    if (ch.c == GI_INC_SKIP) return dispatched::skip;
    if (st->from_enc == st->to_enc) {
        list.v[0] = ch.c;
        list.len_bytes = sizeof(inc);
        return dispatched::write_list;
    }
    return after(map_character(st, ch, list));
}

// What a part of the per-character step did: the step goes on to its next
// part (next), the character is done with (advanced), or the call ends in
// front of it (stop). The step itself answers advanced or stop.
enum class outcome { next, advanced, stop };

// Hex restoration at the start of a character: an escape turned back into
// its byte is a character done with; an escape held, cut or without room
// ends the call.
outcome restore_escape(conv_state *st, const call_args &call)
{
    if ((st->flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) == 0) return outcome::next;
    switch (hex_restore(call)) {
    case hex_outcome::none:
        return outcome::next;
    case hex_outcome::restored:
        return outcome::advanced;
    case hex_outcome::held:
        GI_ASSERT(*call.in_left == 0);
        break;
    case hex_outcome::incomplete:
    case hex_outcome::stop:
        break;
    }
    return outcome::stop;
}

// Reads the character at the input into ch, through the composition read
// with a composition table. A held character written as text instead is a
// character done with (it consumes no input); one that does not fit, or
// characters held in front of one that the end of the input cuts (those are
// consumed), end the call.
outcome read_one(conv_state *st, const call_args &call, const unsigned char *p, size_t r, source_char &ch,
                 comp_read &composed)
{
    ch.bytes = p;
    int bytes;
    if (composing(st)) {
        composed = composition_read(call, p, r, &ch.c);
        if (composed.e2big) return outcome::stop;
        if (composed.released) return outcome::advanced;
        if (composed.incomplete) {
            consume(call, static_cast<size_t>(composed.bytes));
            return outcome::stop;
        }
        bytes = composed.bytes;
    } else {
        bytes = read_source_char(st, p, r, &ch.c);
    }
    ch.count = static_cast<size_t>(bytes);
    ch.occupied = ch.count + composed.held_bytes;
    return outcome::next;
}

// Dispatches the character read, writes its list through the output step and
// consumes it. A write that fails for any reason leaves the character
// unconsumed (and uncounted: the call that consumes it counts it) and ends
// the call; one that records no cause is reported as illegal input. An
// incomplete tail handled in string mode takes all the input that is left.
outcome write_one(conv_state *st, const call_args &call, const source_char &ch, const comp_read &composed,
                  inc_list &list)
{
    const bool incomplete_tail = st->err == EINVAL;
    const size_t counted_before = st->irrev_count;
    const dispatched d = dispatch(st, ch, list);
    if (d == dispatched::skip) {
        // A composed character may be the skip value too; the bytes of the
        // held characters it used are then done with.
        if (composed.used_held) finish_composed_char(st, composed);
        consume(call, ch.count);
        return outcome::advanced;
    }
    if (d == dispatched::stop) {
        restore_held_composition(st, composed);
        return outcome::stop;
    }
    if (!output_step(st, list.v, list.count(), call.out, call.out_left)) {
        if (st->err == 0) st->err = EILSEQ;
        st->irrev_count = counted_before;
        restore_held_composition(st, composed);
        return outcome::stop;
    }
    if (composed.used_held) {
        finish_composed_char(st, composed);
    } else {
        st->raw_len = 0;
    }
    GI_ASSERT(!incomplete_tail || st->via_iconvstr);
    consume(call, incomplete_tail ? *call.in_left : ch.count);
    return outcome::advanced;
}

// The per-character step, for one character at the input (some of it and
// room are left): checkpoint, hex restoration, read, dispatch and mapping,
// output step, consume. Answers advanced or stop. The parts take st beside
// call so that it stays in a register (read from call after every call
// through a descriptor, it cost the general path 3%).
outcome step(conv_state *st, const call_args &call, inc_list &list)
{
    const unsigned char *p = *call.in;
    const size_t r = *call.in_left;
    checkpoint_source(st);
    outcome o = restore_escape(st, call);
    if (o != outcome::next) return o;
    source_char ch;
    comp_read composed;
    o = read_one(st, call, p, r, ch, composed);
    if (o != outcome::next) return o;
    return write_one(st, call, ch, composed, list);
}

// Whether the call has used up its input or its room.
bool exhausted(const call_args &call) { return *call.in_left == 0 || *call.out_left == 0; }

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
    if (exhausted(call)) return end_of_call(call);
    if (st->comp_table != nullptr) validate_comp_table(st);

    // Turns: the pair's accelerator, if any, converts what it can, then the
    // step one character, then the accelerator again; after every turn the
    // call ends once its input or its room is used up.
    inc_list list;
    accelerated bulk;
    const bool accelerate = begin_accelerated(call, bulk);
    for (;;) {
        if (accelerate) {
            bulk.accel->run(&bulk.call);
            if (exhausted(call)) break;
        }
        if (step(st, call, list) == outcome::stop || exhausted(call)) break;
    }
    return end_of_call(call);
}
