// BIG5-GI.so: our Big5 as a module of the C library's own iconv. The library
// converts any code set to any other through its internal form (UCS-4 in
// host byte order, named INTERNAL), one step per module; this module makes
// the steps between INTERNAL and BIG5-GI in either direction, and from
// BIG5-GI straight to UCS-4LE and UTF-8 (CODE_SETS and OTHER_SIDES below), and hands every
// buffer whole to the engine, so that the engine's fast path sees as much
// text per call as the library gives.
//
// The library calls gconv_init once per step it builds (a step is shared by
// every descriptor of the same pair, in any thread), gconv for each buffer,
// and gconv_end when the step goes. The step's data (__data) is read-only
// after gconv_init: an engine state opened once, whose encodings and
// transliteration every call borrows. Neither direction keeps anything
// between calls (Big5 has no shift state, and a character is converted
// whole or left in the input); a descriptor's own state, __statep, holds only
// whether //IGNORE dropped something that is not reported yet.

#include <gconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "encodings/UTF-8.h"
#include "gconv/buffer_conversion.h"
#include "gconv/next_step.h"
#include "generic_iconv/generic_iconv.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "INTERNAL is UCS-4 in host byte order: this module pairs Big5 with UCS-4LE and needs a little-endian host"
#endif

#define GI_GCONV_EXPORT extern "C" __attribute__((visibility("default")))

GI_GCONV_EXPORT int gconv_init(__gconv_step *step);
GI_GCONV_EXPORT void gconv_end(__gconv_step *step);
GI_GCONV_EXPORT int gconv(__gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
                          const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible, int do_flush,
                          int consume_incomplete);

namespace {

using namespace gi_gconv;

// The steps this module makes, by the names the library gives their two
// sides. INTERNAL is UCS-4 in host byte order, UCS-4LE on the hosts this
// module builds for. From Big5, UCS-4LE and UTF-8 (ISO-10646/UTF8/) are
// served in one step of ours, instead of ours to INTERNAL and then the
// library's. Nothing but INTERNAL is served toward Big5: the library tells a
// step of //TRANSLIT only when its source is INTERNAL (__GCONV_TRANSLIT in
// the step data's flags), so a step from any other code set could not
// honour it. (Reading Big5 needs no transliteration, and //IGNORE is in
// every step's flags.)
struct step_kind {
    const char *from_name, *to_name;
    const encoding_desc *from, *to;
    int min_needed_from, max_needed_from, min_needed_to, max_needed_to;
    // Input bytes of one character converted non-identically. A Big5
    // character is always converted identically or is illegal, so the
    // count of that direction is never used.
    size_t source_char_bytes;
};

// The steps of one Big5 code set of ours: its name in the library's form
// ("BIG5-GI//") and its descriptor. A variant adds a line to CODE_SETS (and
// its names to gconv-modules).
struct big5_code_set {
    const char *name;
    const encoding_desc *desc;
};

const big5_code_set CODE_SETS[] = {
    {"BIG5-GI//", &big5_desc},
};

// The sides a Big5 code set is paired with. A Big5 character is one or two
// bytes; in UTF-8 one to three (Big5 has nothing beyond the BMP).
struct other_side {
    const char *name;
    const encoding_desc *desc;
    int min_bytes, max_bytes;
    bool to_big5; // also served toward Big5 (INTERNAL alone, see above)
};

const other_side OTHER_SIDES[] = {
    {"INTERNAL", &ucs4le_desc, 4, 4, true},
    {"UCS-4LE//", &ucs4le_desc, 4, 4, false},
    {"ISO-10646/UTF8/", &utf8_desc, 1, 3, false},
};

// The step from `from` to `to`, when both are one of ours; false otherwise.
bool find_step_kind(const char *from, const char *to, step_kind &kind)
{
    for (const big5_code_set &set : CODE_SETS) {
        for (const other_side &other : OTHER_SIDES) {
            if (std::strcmp(from, set.name) == 0 && std::strcmp(to, other.name) == 0) {
                kind = {from, to, set.desc, other.desc, 1, 2, other.min_bytes, other.max_bytes, 1};
                return true;
            }
            if (other.to_big5 && std::strcmp(from, other.name) == 0 && std::strcmp(to, set.name) == 0) {
                kind = {from, to, other.desc, set.desc, other.min_bytes, other.max_bytes, 1, 2, 4};
                return true;
            }
        }
    }
    return false;
}

// What one step of ours holds from gconv_init to gconv_end.
struct step_data {
    conv_state *engine = nullptr; // opened by the engine; only read by calls
    size_t source_char_bytes = 1; // see step_kind
    next_step_function next;      // the following step's function, when there is one
};

void close_engine(conv_state *st)
{
    if (st == nullptr) return;
    _generic_iconv_close(st);
    std::free(st);
}

conv_state *open_engine(const encoding_desc *from, const encoding_desc *to)
{
    auto *st = static_cast<conv_state *>(std::calloc(1, sizeof(conv_state)));
    if (st == nullptr) return nullptr;
    st->from_enc = from;
    st->to_enc = to;
    if (_generic_iconv_open(st) == 0) {
        close_engine(st);
        return nullptr;
    }
    return st;
}

// Keeps errno as the library left it: the library sets it from our status.
struct errno_keeper {
    int saved = errno;
    ~errno_keeper() { errno = saved; }
};

int status_of(outcome o)
{
    switch (o) {
    case outcome::input_used_up: return __GCONV_EMPTY_INPUT;
    case outcome::output_full: return __GCONV_FULL_OUTPUT;
    case outcome::incomplete: return __GCONV_INCOMPLETE_INPUT;
    case outcome::illegal: break;
    }
    return __GCONV_ILLEGAL_INPUT;
}

// A loss under //IGNORE is reported by the first call that ends with all of
// its input converted; one that ends with the output full keeps it for the
// next. A reset forgets it.
constexpr int DROPPED_UNREPORTED = 1;

bool dropped_unreported(const __gconv_step_data *data)
{
    return (data->__statep->__count & DROPPED_UNREPORTED) != 0;
}

void set_dropped_unreported(__gconv_step_data *data, bool dropped)
{
    if (dropped) {
        data->__statep->__count |= DROPPED_UNREPORTED;
    } else {
        data->__statep->__count &= ~DROPPED_UNREPORTED;
    }
}

int call_next(step_data &sd, __gconv_step *step, __gconv_step_data *data, const unsigned char **in,
              const unsigned char *in_end, size_t *irreversible, int do_flush, int consume_incomplete)
{
    __gconv_fct fct = sd.next.get(step + 1);
    if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
    return fct(step + 1, data + 1, in, in_end, nullptr, irreversible, do_flush, consume_incomplete);
}

} // namespace

GI_GCONV_EXPORT int gconv_init(__gconv_step *step)
{
    step_kind found{};
    if (!find_step_kind(step->__from_name, step->__to_name, found)) return __GCONV_NOCONV;
    const step_kind *kind = &found;

    auto *sd = new (std::nothrow) step_data;
    if (sd == nullptr) return __GCONV_NOMEM;
    sd->engine = open_engine(kind->from, kind->to);
    if (sd->engine == nullptr) {
        delete sd;
        return __GCONV_NOMEM;
    }
    sd->source_char_bytes = kind->source_char_bytes;
    step->__min_needed_from = kind->min_needed_from;
    step->__max_needed_from = kind->max_needed_from;
    step->__min_needed_to = kind->min_needed_to;
    step->__max_needed_to = kind->max_needed_to;
    step->__stateful = 0;
    step->__data = sd;
    return __GCONV_OK;
}

GI_GCONV_EXPORT void gconv_end(__gconv_step *step)
{
    auto *sd = static_cast<step_data *>(step->__data);
    if (sd == nullptr) return;
    close_engine(sd->engine);
    delete sd;
    step->__data = nullptr;
}

GI_GCONV_EXPORT int gconv(__gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
                          const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible, int do_flush,
                          int consume_incomplete)
{
    step_data &sd = *static_cast<step_data *>(step->__data);
    const bool last = (data->__flags & __GCONV_IS_LAST) != 0;
    const errno_keeper keep_errno;

    // The end of a text, or a reset: nothing is held back here, so there is
    // nothing to write; the steps after ours may hold something.
    if (do_flush != 0) {
        set_dropped_unreported(data, false);
        if (last) return __GCONV_OK;
        return call_next(sd, step, data, nullptr, nullptr, irreversible, do_flush, consume_incomplete);
    }

    const error_policy policy{(data->__flags & __GCONV_IGNORE_ERRORS) != 0, (data->__flags & __GCONV_TRANSLIT) != 0};
    size_t uncounted = 0; // where the count goes when the library asks for none
    size_t *const irrev = irreversible != nullptr ? irreversible : &uncounted;
    unsigned char *outbuf = outbufstart != nullptr ? *outbufstart : data->__outbuf;
    bool dropped = dropped_unreported(data);
    int status;
    for (;;) {
        const unsigned char *const in_start = *inptrp;
        unsigned char *const out_start = outbuf;
        buffers b{in_start, inend, outbuf, data->__outbufend};
        status = status_of(convert_buffer(*sd.engine, policy, sd.source_char_bytes, b));
        *inptrp = b.in;
        outbuf = b.out;

        if (outbufstart != nullptr || last) {
            *irrev += b.irreversible;
            dropped = dropped || b.dropped;
            if (outbufstart != nullptr) {
                *outbufstart = outbuf;
            } else {
                data->__outbuf = outbuf;
            }
            break;
        }

        // Hand what we wrote to the next step. If it did not take all of it,
        // convert our input again up to exactly what it took, so that the
        // input pointer tells the caller how far the text got.
        if (outbuf > out_start) {
            const unsigned char *taken = out_start;
            const int next_status = call_next(sd, step, data, &taken, outbuf, irrev, 0, consume_incomplete);
            if (next_status != __GCONV_EMPTY_INPUT) {
                status = next_status;
                if (taken != outbuf) {
                    b = buffers{in_start, inend, out_start, const_cast<unsigned char *>(taken)};
                    convert_buffer(*sd.engine, policy, sd.source_char_bytes, b);
                    *inptrp = b.in;
                    // The next step stopped inside one of our characters.
                    if (b.out != taken) status = __GCONV_INTERNAL_ERROR;
                }
            } else if (status == __GCONV_FULL_OUTPUT) {
                status = __GCONV_OK; // all of it taken: go on with the rest of the input
            }
        }
        *irrev += b.irreversible;
        dropped = dropped || b.dropped;
        if (status != __GCONV_OK) break;
        outbuf = data->__outbuf;
    }

    // As the library's own converters do, a text from which //IGNORE dropped
    // anything ends with an error once all of it is converted, so that the
    // caller learns of the loss.
    if (dropped && status == __GCONV_EMPTY_INPUT) {
        status = __GCONV_ILLEGAL_INPUT;
        dropped = false;
    }
    set_dropped_unreported(data, dropped);
    ++data->__invocation_counter;
    return status;
}
