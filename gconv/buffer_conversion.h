// One buffer of one gconv step converted through the engine: the C library's
// error handling (fail, //IGNORE, //TRANSLIT) expressed with the engine's
// behaviour flags, and the engine's result turned into the step's outcome.
#ifndef GCONV_BUFFER_CONVERSION_H
#define GCONV_BUFFER_CONVERSION_H

#include <cstddef>

#include "generic_iconv/generic_iconv.h"

namespace gi_gconv {

// What the caller of iconv(3) asked for, as the C library tells each step in
// its step data's flags.
struct error_policy {
    bool ignore;   // //IGNORE or iconv -c: drop what cannot be converted
    bool translit; // //TRANSLIT: transliterate what the target lacks
};

// The buffers of one conversion, advanced in place, and what it counted.
struct buffers {
    const unsigned char *in;
    const unsigned char *in_end;
    unsigned char *out;
    unsigned char *out_end;
    size_t irreversible = 0; // characters converted non-identically or dropped
    bool dropped = false;    // whether //IGNORE dropped anything
    // With a composition table: the letter (its inc) consumed in front of
    // in and not written yet, which the next character may compose with; 0
    // for none. The conversion takes it in and leaves the one it holds.
    inc held = 0;
    // Whether a conversion of this text stopped at an illegal character:
    // this one then starts with short engine calls, as a caller that skips
    // such characters and calls again converts a little at a time.
    bool short_calls = false;
};

// Why a conversion ended.
enum class outcome {
    input_used_up,
    output_full, // the next character does not fit
    incomplete,  // the input ends inside a character, which is left unread
    illegal,     // the next character is illegal, or has no identical target
                 // and neither //IGNORE nor //TRANSLIT was asked for
};

// Converts b.in .. b.in_end into b.out .. b.out_end with the encodings and
// transliteration of an opened engine state, whose own private state is left
// untouched: all the state of one call lives in the call. Every character is
// all or nothing; b.in stops in front of the character that ended the
// conversion. source_char_bytes turns the engine's count of input bytes
// converted non-identically into characters.
outcome convert_buffer(const conv_state &opened, error_policy policy, size_t source_char_bytes, buffers &b);

// Writes the letter b.held as the end of a text writes it; false when it
// does not fit (it stays held).
bool write_held(const conv_state &opened, buffers &b);

} // namespace gi_gconv

#endif
