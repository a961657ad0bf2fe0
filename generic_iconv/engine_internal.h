// The engine's internal steps, shared between the conversion loop and the
// behaviours that plug into it. Nothing here is exported.
#ifndef GENERIC_ICONV_ENGINE_INTERNAL_H
#define GENERIC_ICONV_ENGINE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "generic_iconv/accelerator.h"
#include "generic_iconv/generic_iconv.h"

namespace gi {

// The caller's four values of one call, advanced in place.
struct call_args {
    conv_state *st;
    const unsigned char **in;
    size_t *in_left;
    unsigned char **out;
    size_t *out_left;
};

// The target incs of one character, assembled before the output step. Its
// length is counted in bytes, as the mapping operations report it.
struct inc_list {
    inc v[GI_INC_LIST_CAPACITY];
    size_t len_bytes;
    size_t count() const { return len_bytes / sizeof(inc); }
};

// The UCS-4 values of one character.
struct ucs4_area {
    uint32_t v[GI_UCS4_CAPACITY];
    size_t len_bytes;
};

// Reads one source character at p: read_wchar or read_char as the state asks.
inline int read_source_char(conv_state *st, const unsigned char *p, size_t r, inc *c)
{
    return st->from_wchar ? st->from_enc->read_wchar(st, p, r, c) : st->from_enc->read_char(st, p, r, c);
}

// Checkpoints the source's private state: at the start of every character,
// and after characters just held, so that a call that then ends on an error
// rolls back to the state after them (the read that met the end of the
// input consumed nothing).
inline void checkpoint_source(conv_state *st)
{
    if (st->from_enc->save_udata != nullptr) st->from_enc->save_udata(st->from_enc_udata);
}

// The output step: writes all of list (expanding decomposition codes) or, on
// the first failed write, none of it as far as *out and *out_left tell; the
// cause is in st->err. Returns whether everything was written.
bool output_step(conv_state *st, const inc *list, size_t count, unsigned char **out, size_t *out_left);

// Converts held source incs into target incs as ordinary text; returns how
// many target incs it stored in out (room for GI_INC_LIST_CAPACITY).
size_t incs_to_incs(conv_state *st, const inc *held, size_t n, inc *out);

// Writes held source incs as ordinary text through the output step (taking
// them as they are when both sides are the same descriptor).
bool write_held_as_text(conv_state *st, const inc *held, size_t n, unsigned char **out, size_t *out_left);

// Renders bytes as escapes: prefix then two upper-case hex digits per byte,
// converted into target incs at out. Returns the length in bytes.
size_t replace_with_hex_string(conv_state *st, const uint32_t prefix[4], const unsigned char *bytes, size_t count,
                               inc *out);

// One character as the read step hands it to the dispatch.
struct source_char {
    inc c = GI_INC_SKIP;                     // its inc (the skip value when the read stored none)
    const unsigned char *bytes = nullptr; // its first byte in this call's input
    size_t count = 0;                     // its bytes in this call's input
    size_t occupied = 0;                  // all the input bytes it occupies: count, and the bytes
                                          // of characters held from earlier calls that it takes in
};

// How the handling of an illegal or non-identical character ends.
enum class handled {
    write_list, // the list goes to the output step, then the character is consumed
    stop,       // the call ends with st->err, the character unconsumed
};

// An illegal character: read error (err EILSEQ, or EINVAL in string mode) or
// a mapping failure (err 0). Its bytes in the input are what the escape
// renders.
handled handle_illegal(conv_state *st, const source_char &ch, inc_list &list);

// A character without an identical target: the bytes it occupies are
// counted. ucs4 holds its values when the mapping produced them (len_bytes 0
// otherwise).
handled handle_non_identical(conv_state *st, const source_char &ch, ucs4_area &ucs4, inc_list &list);

// Asks the transliteration module for a substitute and converts it into
// target incs. Returns false when the default replacement must be used.
bool transliterate_char(conv_state *st, const ucs4_area &ucs4, inc_list &list);

// Adds one character to the tally of transliterated characters
// (_generic_iconv_take_transliterated).
void count_transliterated(const conv_state *st);

// Characters consumed by an earlier call whose conversion is still open, in
// whichever of hex_buf and comp_buf holds them (never both).
struct held_view {
    inc *v;
    size_t *len;
};
held_view held_chars(conv_state *st);

// Whether a composition table is in use (the bytes of held characters are
// then kept in raw_buf).
inline bool composing(const conv_state *st)
{
    return st->comp_table != nullptr && st->comp_mode == GI_COMP_MODE_COMPOSE;
}

// Adds the bytes of characters just held after held_before others.
void hold_bytes(conv_state *st, size_t held_before, const unsigned char *bytes, size_t count);

// The bytes of the first k held characters (0 when unknown). Reads them
// again and puts the source's private state back to its checkpoint.
size_t held_bytes_of(conv_state *st, size_t k);

// Removes the first k held characters and their bytes.
void drop_held(conv_state *st, size_t k);

// Everything held, to put back when a character is not consumed.
struct held_snapshot {
    inc hex_buf[GI_HEX_ESCAPE_LEN];
    inc comp_buf[GI_COMP_SEQ_MAX];
    unsigned char raw_buf[GI_RAW_BUF_SIZE];
    size_t hex_len, comp_len, raw_len;
};
held_snapshot snapshot_held(const conv_state *st);
void restore_held(conv_state *st, const held_snapshot &s);

// Hex restoration at the start of a character.
enum class hex_outcome {
    restored,   // an escape's byte was written and its characters consumed
    held,       // the input ended inside an escape; its characters are held
    incomplete, // held as well, but the input ends inside the next character:
                // EINVAL, that character unconsumed
    stop,       // the output ran out while held characters were written as text
    none,       // no escape here: read the character in the ordinary way
};
hex_outcome hex_restore(const call_args &call);

// What the composition read leaves for the per-character step.
struct comp_read {
    int bytes = 0;           // input bytes that the character covers
    bool e2big = false;      // a held character had to be written as text and did not fit
    bool released = false;   // a held character was written as text: begin the step again
    bool incomplete = false; // characters were held before one that the end of the input
                             // cuts: consume `bytes`, end the call with EINVAL
    bool used_held = false;  // the character began with held characters
    size_t held_bytes = 0;   // their bytes, consumed by earlier calls (0 when unknown)
    size_t bytes_after = 0;  // bytes kept for the characters still held after it
    held_snapshot before;    // what was held (set only when used_held)
};
// Reads one character, or a whole sequence of the composition table, at p
// (after the held characters).
comp_read composition_read(const call_args &call, const unsigned char *p, size_t r, inc *c);

// After a character that began with held characters was written: the bytes
// kept for the held characters that remain, or none.
void finish_composed_char(conv_state *st, const comp_read &read);

// Puts back what was held from an earlier call when the character that
// would have used it was not consumed.
void restore_held_composition(conv_state *st, const comp_read &read);

// The entry of a decomposition code, or null.
const comp_entry *decomposition_lookup(const conv_state *st, inc code);

// Stops on a table entry with more incs than an entry can hold.
void validate_comp_table(const conv_state *st);

// What a call gives its pair's accelerator: the accelerator and its turn.
struct accelerated {
    const gi_accelerator *accel = nullptr;
    gi_accel_call call;
};

// Finds the accelerator of the call: only plain text (no wide side,
// composition table, direct conversion hook, hex restoration or recorded
// bytes) goes to one. Prepares its turn; false when there is none.
bool begin_accelerated(const call_args &call, accelerated &a);

// A call without input: writes what the state holds back, re-initialises the
// encodings.
size_t generic_iconv_reset(conv_state *st, char **outbuf, size_t *outbytesleft);

} // namespace gi

#endif
