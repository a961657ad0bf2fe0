/*
 * The hook through which a module converts runs of plain text of its own
 * pair of encodings in bulk, beside the engine's per-character step. The
 * engine knows no pair: a module that has such a kernel says so by defining
 * gi_module_accelerator, and every other module links the engine's
 * definition, which finds none. Compiles as C and C++.
 *
 * The engine asks once per call with input, for the pair of the state, and
 * only when the state uses none of the features that work character by
 * character: wide characters on either side, a composition or decomposition
 * table, a direct conversion hook, hex restoration, bytes that an encoding
 * recorded in raw_buf. With an accelerator, the call alternates: the
 * accelerator converts what it can, the per-character step converts the one
 * character in front of which it stopped (or ends the call there), the
 * accelerator goes on after it, and so on while input and room remain.
 */
#ifndef GENERIC_ICONV_ACCELERATOR_H
#define GENERIC_ICONV_ACCELERATOR_H

#include <stddef.h>

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One turn of an accelerator: the state and the caller's four values of the
 * current call, which the accelerator advances in place. */
typedef struct gi_accel_call {
    conv_state *st;               /* the conversion; its flags are those of the whole call */
    const unsigned char **in;     /* the next input byte */
    size_t *in_left;              /* the input bytes left */
    unsigned char **out;          /* the next output byte */
    size_t *out_left;             /* the room left */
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
     * *out_left past what it did and writes no byte past the output it
     * reports. It never fails: it leaves st->err alone and every error to the
     * step. */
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

#ifdef __cplusplus
}
#endif

#endif
