/*
 * What: the hook through which a module converts runs of plain text of its
 * own pair in bulk, beside the engine's per-character step.
 * Contract: a kernel converts each character exactly as the step would, and
 * stores past its output only bytes that it puts back (gi_accelerator.run).
 * The engine asks once per call with input, only for plain text: no wide
 * side, decomposition table, direct conversion hook, hex restoration or
 * bytes recorded in raw_buf; a composition table only while nothing is held
 * and only for an accelerator whose applies() takes such a state, which
 * promises to leave every character that may begin a sequence of the table
 * to the step. Then the call alternates: the accelerator converts what it
 * can, the step converts the one character in front of which it stopped (or
 * ends the call there), the accelerator goes on after it.
 * Why: the engine knows no pair; a module with kernels defines
 * gi_module_accelerator, every other links the engine's, which finds none.
 * Compiles as C and C++.
 */
#ifndef GENERIC_ICONV_ACCELERATOR_H
#define GENERIC_ICONV_ACCELERATOR_H

#include <stddef.h>

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the per-character step writes for a character that the target lacks,
 * as the target's bytes (gi_substitutes_of), so that a kernel writes them
 * without literals of its own. */
typedef struct gi_substitutes {
    unsigned char replacement[16]; /* GI_NONID_REPLACE: the replacement character */
    size_t replacement_len;        /* its bytes in replacement */
    unsigned char prefix[16];      /* GI_NONID_TO_HEX: the escape's prefix ("NI--") */
    size_t prefix_len;             /* its bytes in prefix */
    unsigned char digit[16][4];    /* GI_NONID_TO_HEX: the digits '0' to 'F' */
    unsigned char digit_len[16];   /* the bytes of each digit in digit[i] */
} gi_substitutes;

/* The bytes that action writes for a character that to_enc lacks: for
 * GI_NONID_REPLACE its non_id_char, for GI_NONID_TO_HEX the prefix and the
 * sixteen digits of the escape (the engine's GENERIC_NON_ID_UCS4_REPLACE_PREFIX
 * and GI_HEX_DIGITS mapped with its ucs4_to_inc), each written with its
 * output_char, as the per-character step writes them. 1 when they are known
 * in advance and stored in *s; 0 for a target with private state (its bytes
 * may depend on it), a substitute longer than the room in *s, or another
 * action. They depend on nothing but the descriptor, which never changes, so
 * a kernel may make them once for its pair. */
#if defined(__GNUC__)
__attribute__((visibility("hidden")))
#endif
int gi_substitutes_of(const encoding_desc *to_enc, gi_nonid_action action, gi_substitutes *s);

/* One turn of an accelerator: the state and the caller's four values of the
 * current call, which the accelerator advances in place, and what the flags
 * of the call ask for a character that the target lacks. */
typedef struct gi_accel_call {
    conv_state *st;           /* the conversion; its flags are those of the whole call */
    const unsigned char **in; /* the next input byte */
    size_t *in_left;          /* the input bytes left */
    unsigned char **out;      /* the next output byte */
    size_t *out_left;         /* the room left */
    gi_nonid_action nonid;    /* gi_nonid_action_of(st), made once for the call */
} gi_accel_call;

/* A pair's bulk conversion. */
typedef struct gi_accelerator {
    /* What it is called in tests and benchmarks ("sse2", "scalar", ...). */
    const char *name;

    /* Whether it takes the calls of this state, asked at the start of each
     * call (the engine has already checked the pair and the plain-text
     * conditions above); null: always. */
    int (*applies)(const conv_state *st);

    /* Converts characters from the input, each exactly as the per-character
     * step would have: the same bytes written, the same count added to
     * st->irrev_count, the same private state of the encodings. It stops in
     * front of the first character it leaves to the step (any it does not
     * handle: illegal or incomplete input, a character to transliterate, one
     * that does not fit) and when the input or the room runs out; it starts no
     * character once the room is 0. It advances *in, *in_left, *out and
     * *out_left past what it did. Past the output it reports, in the room the
     * turn began with, it may store a byte only if it puts back the caller's
     * byte before it returns: when it returns, every byte of the room past
     * its output is what the caller left there. It never fails: it leaves
     * st->err alone and every error to the step. */
    void (*run)(const gi_accel_call *call);
} gi_accelerator;

/* The accelerator of the pair from_enc to to_enc, or null when there is none.
 * Defined once in every program or module that holds the engine: by the
 * module's kernels (its ACCEL sources), or by the engine's own definition,
 * which answers null. The answer for a pair never changes. Hidden, so that it
 * is bound inside each module and no other module of the process can
 * replace it. */
#if defined(__GNUC__)
__attribute__((visibility("hidden")))
#endif
const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc);

/* The accelerator that a call on st would take now: its pair's, where the
 * text is plain (the conditions above) and applies() takes st; null
 * otherwise. For an adapter that runs the kernel itself between calls of the
 * engine, with a gi_accel_call made as the engine makes it. Hidden, as
 * gi_module_accelerator is. */
#if defined(__GNUC__)
__attribute__((visibility("hidden")))
#endif
const gi_accelerator *gi_accelerator_of(const conv_state *st);

#ifdef __cplusplus
}
#endif

#endif
