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
// transliteration every call borrows. A descriptor's own state, __statep,
// holds whether //IGNORE dropped something that is not reported yet, and,
// toward BIG5-HKSCS-GI, a letter at the end of a buffer that the mark at the
// start of the next may make one code with (written alone at the end of the
// text). Nothing else is kept between calls: Big5 has no shift state, and a
// character is converted whole or left in the input.

#include <gconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "encodings/BIG5-HKSCS.h"
#include "encodings/BIG5.h"
#include "encodings/CP950.h"
#include "encodings/UCS-4.h"
#include "encodings/big5/hkscs_table.h"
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
    const comp_entry *composition; // writing: the target's composition table, or null
    size_t composition_count;
};

// The steps of one Big5 code set of ours: its name in the library's form
// ("BIG5-GI//"), its descriptor, the composition table of its writing (or
// none) and the most bytes of one of its characters in UCS-4 and in UTF-8.
// A variant adds a line to CODE_SETS (and its names to gconv-modules).
struct big5_code_set {
    const char *name;
    const encoding_desc *desc;
    const comp_entry *composition;
    size_t composition_count;
    int max_ucs4_bytes, max_utf8_bytes;
};

const big5_code_set CODE_SETS[] = {
    {"BIG5-GI//", &big5_desc, nullptr, 0, 4, 3},
    // Beyond the BMP, and four codes for a letter and a combining mark.
    {"BIG5-HKSCS-GI//", &big5hkscs_desc, hkscs_composition, HKSCS_PAIRS, 8, 4},
    // Windows' Big5, its user-defined characters in the Private Use Area.
    {"CP950-GI//", &cp950_desc, nullptr, 0, 4, 3},
};

// The sides a Big5 code set is paired with. A Big5 character is one or two
// bytes; in UTF-8 at least one.
struct other_side {
    const char *name;
    const encoding_desc *desc;
    int min_bytes;
    bool utf8;
    bool to_big5; // also served toward Big5 (INTERNAL alone, see above)
};

const other_side OTHER_SIDES[] = {
    {"INTERNAL", &ucs4le_desc, 4, false, true},
    {"UCS-4LE//", &ucs4le_desc, 4, false, false},
    {"ISO-10646/UTF8/", &utf8_desc, 1, true, false},
};

// The step from `from` to `to`, when both are one of ours; false otherwise.
bool find_step_kind(const char *from, const char *to, step_kind &kind)
{
    for (const big5_code_set &set : CODE_SETS) {
        for (const other_side &other : OTHER_SIDES) {
            const int max_bytes = other.utf8 ? set.max_utf8_bytes : set.max_ucs4_bytes;
            if (std::strcmp(from, set.name) == 0 && std::strcmp(to, other.name) == 0) {
                kind = {from, to, set.desc, other.desc, 1, 2, other.min_bytes, max_bytes, 1, nullptr, 0};
                return true;
            }
            if (other.to_big5 && std::strcmp(from, other.name) == 0 && std::strcmp(to, set.name) == 0) {
                kind = {from, to, other.desc, set.desc, 4, 4, 1, 2, 4, set.composition, set.composition_count};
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

conv_state *open_engine(const step_kind &kind)
{
    auto *st = static_cast<conv_state *>(std::calloc(1, sizeof(conv_state)));
    if (st == nullptr) return nullptr;
    st->from_enc = kind.from;
    st->to_enc = kind.to;
    st->comp_mode = GI_COMP_MODE_COMPOSE;
    st->comp_table = kind.composition;
    st->comp_count = kind.composition_count;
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

// A descriptor's flags, in the low bits of __count; a reset clears them.
//   DROPPED_UNREPORTED  //IGNORE dropped something: the first call that ends
//                       with all of its input converted reports the loss;
//                       one that ends with the output full keeps it for the
//                       next.
//   STOPPED_ILLEGAL     a call of this text stopped at an illegal
//                       character: the calls after it start with short
//                       engine calls (buffers::short_calls), also those
//                       after a call that ended with its output full, as a
//                       caller with a small buffer between two stops makes.
constexpr int DROPPED_UNREPORTED = 1;
constexpr int STOPPED_ILLEGAL = 2;

bool state_flag(const __gconv_step_data *data, int flag) { return (data->__statep->__count & flag) != 0; }

void set_state_flag(__gconv_step_data *data, int flag, bool on)
{
    if (on) {
        data->__statep->__count |= flag;
    } else {
        data->__statep->__count &= ~flag;
    }
}

// The letter held between buffers toward BIG5-HKSCS-GI (its code point,
// below 0x100), in the bits of __count above the flags.
constexpr int HELD_SHIFT = 8;

inc held_letter(const __gconv_step_data *data)
{
    return static_cast<inc>(data->__statep->__count >> HELD_SHIFT) & 0xFF;
}

void set_held_letter(__gconv_step_data *data, inc letter)
{
    data->__statep->__count = (data->__statep->__count & ((1 << HELD_SHIFT) - 1)) |
                              static_cast<int>(letter << HELD_SHIFT);
}

int call_next(step_data &sd, __gconv_step *step, __gconv_step_data *data, const unsigned char **in,
              const unsigned char *in_end, size_t *irreversible, int do_flush, int consume_incomplete)
{
    __gconv_fct fct = sd.next.get(step + 1);
    if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
    return fct(step + 1, data + 1, in, in_end, nullptr, irreversible, do_flush, consume_incomplete);
}

// Writes the letter held at the end of a text into the output buffer, and
// hands it on to the next step when there is one.
int write_held_letter(step_data &sd, __gconv_step *step, __gconv_step_data *data, size_t *irreversible,
                      int consume_incomplete)
{
    unsigned char *const start = data->__outbuf;
    buffers b{nullptr, nullptr, start, data->__outbufend};
    b.held = held_letter(data);
    if (!write_held(*sd.engine, b)) return __GCONV_FULL_OUTPUT;
    if ((data->__flags & __GCONV_IS_LAST) != 0) {
        data->__outbuf = b.out;
        return __GCONV_OK;
    }
    const unsigned char *taken = start;
    const int status = call_next(sd, step, data, &taken, b.out, irreversible, 0, consume_incomplete);
    return status == __GCONV_EMPTY_INPUT ? __GCONV_OK : status;
}

} // namespace

GI_GCONV_EXPORT int gconv_init(__gconv_step *step)
{
    step_kind found{};
    if (!find_step_kind(step->__from_name, step->__to_name, found)) return __GCONV_NOCONV;
    const step_kind *kind = &found;

    auto *sd = new (std::nothrow) step_data;
    if (sd == nullptr) return __GCONV_NOMEM;
    sd->engine = open_engine(*kind);
    if (sd->engine == nullptr) {
        delete sd;
        return __GCONV_NOMEM;
    }
    sd->source_char_bytes = kind->source_char_bytes;
    step->__min_needed_from = kind->min_needed_from;
    step->__max_needed_from = kind->max_needed_from;
    step->__min_needed_to = kind->min_needed_to;
    step->__max_needed_to = kind->max_needed_to;
    step->__stateful = kind->composition != nullptr ? 1 : 0;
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

    // The end of a text (1) or a reset (2): a letter held here is written
    // alone at the end of a text; the steps after ours may hold something.
    if (do_flush != 0) {
        set_state_flag(data, DROPPED_UNREPORTED | STOPPED_ILLEGAL, false);
        if (do_flush == 1 && held_letter(data) != 0) {
            const int status = write_held_letter(sd, step, data, irreversible, consume_incomplete);
            if (status != __GCONV_OK) return status;
        }
        set_held_letter(data, 0);
        if (last) return __GCONV_OK;
        return call_next(sd, step, data, nullptr, nullptr, irreversible, do_flush, consume_incomplete);
    }

    const error_policy policy{(data->__flags & __GCONV_IGNORE_ERRORS) != 0, (data->__flags & __GCONV_TRANSLIT) != 0};
    size_t uncounted = 0; // where the count goes when the library asks for none
    size_t *const irrev = irreversible != nullptr ? irreversible : &uncounted;
    unsigned char *outbuf = outbufstart != nullptr ? *outbufstart : data->__outbuf;
    bool dropped = state_flag(data, DROPPED_UNREPORTED);
    inc held = held_letter(data);
    const bool short_calls = state_flag(data, STOPPED_ILLEGAL);
    int status;
    for (;;) {
        const unsigned char *const in_start = *inptrp;
        unsigned char *const out_start = outbuf;
        buffers b{in_start, inend, outbuf, data->__outbufend};
        b.held = held;
        b.short_calls = short_calls;
        status = status_of(convert_buffer(*sd.engine, policy, sd.source_char_bytes, b));
        *inptrp = b.in;
        outbuf = b.out;

        if (outbufstart != nullptr || last) {
            *irrev += b.irreversible;
            dropped = dropped || b.dropped;
            held = b.held;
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
                    b.held = held;
                    b.short_calls = short_calls;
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
        held = b.held;
        if (status != __GCONV_OK) break;
        outbuf = data->__outbuf;
    }
    set_held_letter(data, held);
    if (status == __GCONV_ILLEGAL_INPUT) set_state_flag(data, STOPPED_ILLEGAL, true);

    // As the library's own converters do, a text from which //IGNORE dropped
    // anything ends with an error once all of it is converted, so that the
    // caller learns of the loss.
    if (dropped && status == __GCONV_EMPTY_INPUT) {
        status = __GCONV_ILLEGAL_INPUT;
        dropped = false;
    }
    set_state_flag(data, DROPPED_UNREPORTED, dropped);
    ++data->__invocation_counter;
    return status;
}
