/*
 * What: the generic conversion engine's records, shared with encodings and
 * modules (encoding_desc, conv_state), the behaviour flags and the engine's
 * entry points.
 * Contract: the comments on each below; above encoding_desc, a table of
 * what each of an encoding's operations answers.
 * Why C: it compiles as C and as C++, so that a module for another pair of
 * encodings can be written in C against it.
 */
#ifndef GENERIC_ICONV_GENERIC_ICONV_H
#define GENERIC_ICONV_GENERIC_ICONV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the names that a module built on the engine exports; everything else
 * is compiled with hidden visibility. */
#if defined(__GNUC__)
#define GI_EXPORT __attribute__((visibility("default")))
#else
#define GI_EXPORT
#endif

/* One character of one encoding. Byte-oriented encodings pack the bytes with
 * the first byte most significant; the UCS encodings use the code point. */
typedef uint32_t inc;

/* Reserved values of an inc. */
#define GI_INC_SKIP 0xFFFFFFFFu       /* input consumed, nothing to write */
#define GI_INC_NUL 0x00000000u        /* the NUL character */
/* First special code: in decompose mode a target code that the table expands;
 * in compose mode a composition code, which names no source character and
 * goes to the target's ucs4_to_inc as it is (a sequence the source has no one
 * character for, such as a letter and a combining mark). */
#define GI_INC_DECOMP_FIRST 0xFFFF0000u

/* Behaviour flags (conv_state.flags). Bits not listed are stored and reported
 * unchanged and have no effect. */
#define STR_KEEP_NUL 0x0001u    /* string mode: a NUL is converted, not the end of the string */
#define STR_REPLACE_BAD 0x0002u /* illegal input becomes the target's replacement ("?") */
#define ILSEQ_DROP 0x0100u      /* illegal input is consumed and nothing written (first for it) */
#define ILSEQ_TO_HEX 0x0200u    /* illegal input becomes "IL--XX" per byte (after STR_REPLACE_BAD) */
#define ILSEQ_FROM_HEX 0x0400u  /* an "IL--XX" escape of the input is written as the byte it names */
#define NONID_DROP 0x0800u      /* a character the target lacks is consumed, nothing written, counted */
#define NONID_TO_HEX 0x1000u    /* such a character becomes "NI--XX" per input byte, counted */
#define NONID_FROM_HEX 0x2000u  /* an "NI--XX" escape of the input is written as the byte it names */
#define NONID_TRANSLIT 0x4000u  /* such a character is transliterated where it can be, else "?"; counted */
/* Without a flag for it, illegal input ends the call (-1, EILSEQ), and a
 * character the target lacks becomes the target's replacement ("?") and is
 * counted in the call's result. */

/* The escapes the engine writes for each byte of an illegal or unmappable
 * character: the prefix, then the byte as two upper-case hex digits of
 * GI_HEX_DIGITS, high nibble first ("NI--E9"). The prefixes as UCS-4 values
 * are GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX and
 * GENERIC_NON_ID_UCS4_REPLACE_PREFIX, which the descriptors also name as the
 * prefixes that hex restoration reads back. */
#define GI_ILLEGAL_ESCAPE_PREFIX "IL--"
#define GI_NON_ID_ESCAPE_PREFIX "NI--"
#define GI_HEX_DIGITS "0123456789ABCDEF"
extern const uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4];
extern const uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4];

/* Fixed capacities of the engine's per-character work areas. */
#define GI_INC_LIST_CAPACITY 128 /* target incs of one character */
#define GI_UCS4_CAPACITY 8       /* UCS-4 values of one character */
#define GI_COMP_SEQ_MAX 4        /* incs of one composition entry */
#define GI_HEX_ESCAPE_LEN 6      /* prefix (4) and two hex digits */
#define GI_RAW_BUF_SIZE 24
#define GI_RAW_LEN_MAX 21        /* bytes one character may be escaped for */

struct conv_state;

/* One entry of a composition or decomposition table. */
typedef struct comp_entry {
    inc seq[GI_COMP_SEQ_MAX]; /* composing: the source incs read as code; decomposing: the target incs code is written as */
    size_t seq_len;           /* how many of seq are used (at most GI_COMP_SEQ_MAX) */
    inc code;                 /* the one inc they stand for (GI_INC_DECOMP_FIRST and above: a special code) */
} comp_entry;

/* The transliteration module's function: substitute values into out (room
 * for GI_UCS4_CAPACITY values), their length in bytes into *out_len; returns
 * 0 when there is no substitute. */
typedef int (*translit_fn_t)(uint32_t *out, size_t *out_len, const uint32_t *ucs4, size_t ucs4_len);

/* Maps one source inc straight to one target inc stored in list[0]; -1:
 * illegal, 0: no identical target, anything else: stored. */
typedef int (*direct_conv_fn_t)(inc *list, inc source);

/* Describes one encoding to the engine. Read-only: shared by every state and
 * thread. The operations report failures in the state's err, never in errno
 * (init_udata alone sets errno). A slot marked "may be null" is skipped when
 * null; the others are always present (read_wchar and output_wchar when a
 * state reads or writes wide codes).
 *
 * What each operation answers:
 *
 *   slot           answer                                  st->err  stored
 *   hex_to_int     0-15: the value of a hex digit inc       -        -
 *                  -1: any other inc
 *   init_udata     > 0: the private state is ready          -        *udata
 *   (may be null)  <= 0: failed, errno set (ENOMEM)         -        -
 *   save_udata,    nothing                                  -        -
 *   restore_udata
 *   (may be null)
 *   read_char,     > 0: the bytes of one character          0        *c (GI_INC_SKIP: nothing to write)
 *   read_wchar     > 0: the bytes of one illegal sequence   EILSEQ   nothing
 *                  0: the input ends inside a character     EINVAL   nothing
 *   output_char,   > 0: the bytes written                   0        the bytes
 *   output_wchar   <= 0: no room                            E2BIG    nothing
 *                  <= 0: cannot be written (the engine      0        nothing
 *                        reports it as illegal, EILSEQ)
 *   output_reset   >= 0: the bytes written                  0        the bytes
 *   (may be null)  anything: they do not fit                E2BIG    nothing
 *   inc_to_ucs4    > 0: mapped                              -        the values, *ucs4_len their bytes
 *                  <= 0: no UCS value (illegal)             -        nothing
 *   ucs4_to_inc    4: mapped (the bytes read and written)   -        *c
 *                  0: no identical character (non-id.)      -        nothing
 */
typedef struct encoding_desc {
    /* The replacement for a character that the other side's encoding lacks,
     * as 32-bit values: the engine copies them as target incs for a
     * character without an identical target, and maps each with
     * ucs4_to_inc for an illegal one under STR_REPLACE_BAD. */
    const uint32_t *non_id_char;
    size_t non_id_char_len; /* its length in bytes (4 per value) */
    /* "NI--" as four incs of this encoding: the prefix that hex restoration
     * recognises in this encoding as a source. */
    const inc *non_id_prefix;
    size_t non_id_prefix_len; /* its length in bytes (16); the engine always compares four */
    const inc *illegal_prefix;   /* "IL--", as for non_id_prefix */
    size_t illegal_prefix_len;   /* 16; not read by the engine */
    /* The value of a hexadecimal digit inc (hex restoration). */
    int (*hex_to_int)(inc c);
    /* Allocates the private state (when *udata is null) and puts it into its
     * initial condition, at open and at the end of every reset. Null: no
     * private state. */
    int (*init_udata)(void **udata);
    /* Checkpoints the private state before a tentative step: the source's at
     * the start of every character, the target's at every output step. */
    void (*save_udata)(void *udata);
    /* Rolls the private state back to the checkpoint: the target's when a
     * write fails, the source's when a call ends with an error or a
     * restoration attempt is abandoned. */
    void (*restore_udata)(void *udata);
    /* Reads one character at in (in_left > 0). */
    int (*read_char)(struct conv_state *st, const unsigned char *in, size_t in_left, inc *c);
    /* The same for a source of 4-byte wide codes (conv_state.from_wchar). */
    int (*read_wchar)(struct conv_state *st, const unsigned char *in, size_t in_left, inc *c);
    /* Writes one inc into the out_left bytes at out. */
    int (*output_char)(struct conv_state *st, inc c, unsigned char *out, size_t out_left);
    /* The same as a 4-byte wide code (conv_state.to_wchar). */
    int (*output_wchar)(struct conv_state *st, inc c, unsigned char *out, size_t out_left);
    /* Writes what ends a text in this encoding, at a reset with an output
     * buffer. */
    int (*output_reset)(struct conv_state *st, unsigned char *out, size_t out_left);
    /* Maps one inc of this encoding to UCS-4 values. The target maps each
     * value with its ucs4_to_inc, and the output step writes all of them or
     * none. */
    int (*inc_to_ucs4)(uint32_t *ucs4, size_t *ucs4_len, inc c);
    /* Maps the first UCS-4 value to one inc of this encoding. */
    int (*ucs4_to_inc)(inc *c, const uint32_t *ucs4, size_t ucs4_len);
} encoding_desc;

/* Everything about one conversion, from open to close. Created zero-filled
 * by the module's open, used by one thread at a time. */
typedef struct conv_state {
    /* The error of the current call: 0, E2BIG, EINVAL or EILSEQ. Encodings
     * report here; the engine copies it to errno when a call fails. It keeps
     * its value after the call. */
    int32_t err;
    /* Behaviour flags (STR_*, ILSEQ_*, NONID_*), read afresh at every test;
     * other bits are kept and have no effect. */
    uint32_t flags;
    /* Input bytes of the characters converted non-identically in the current
     * call: its result on success. */
    size_t irrev_count;
    int32_t from_wchar;  /* not 0: the source is read with read_wchar */
    int32_t to_wchar;    /* not 0: the target is written with output_wchar (at most one of the two) */
    int32_t module_info; /* what control request CTL_GET_MODULE_INFO reports; 0 here */
    const encoding_desc *from_enc; /* the source encoding */
    const encoding_desc *to_enc;   /* the target encoding */
    /* The transliteration module's function, or null when the state has
     * none (set by _generic_iconv_open). */
    translit_fn_t translit_fn;
    /* Maps a source inc straight to a target inc, bypassing UCS-4, or null
     * (the mapping goes through UCS-4). */
    direct_conv_fn_t direct_conv;
    void *from_enc_udata; /* the source encoding's private state, or null; freed at close */
    void *to_enc_udata;   /* the same for the target */
    void *translit_lib;   /* the loaded transliteration module, or null; closed at close */
    /* Not 0 in a one-shot string conversion: a NUL ends the text (unless
     * STR_KEEP_NUL), an incomplete last character is illegal. */
    int32_t via_iconvstr;
    int32_t comp_mode;              /* GI_COMP_MODE_COMPOSE or GI_COMP_MODE_DECOMPOSE, for comp_table */
    const comp_entry *comp_table;   /* composition or decomposition table, or null */
    size_t comp_count;              /* its entries */
    /* Source incs held between calls while they may still begin a composed
     * sequence, and how many. */
    inc comp_buf[GI_COMP_SEQ_MAX];
    size_t comp_len;
    /* Source incs held between calls while they may still form an escape to
     * restore (prefix and two digits), and how many. */
    inc hex_buf[GI_HEX_ESCAPE_LEN];
    size_t hex_len;
    /* The bytes of the current character as an encoding recorded them, which
     * an escape then renders instead of the input's; with a composition
     * table, the bytes of the characters held. */
    unsigned char raw_buf[GI_RAW_BUF_SIZE];
    size_t raw_len; /* valid bytes in raw_buf (at most GI_RAW_LEN_MAX for an escape); 0 after each character written */
} conv_state;

/* comp_mode values. */
#define GI_COMP_MODE_COMPOSE 0
#define GI_COMP_MODE_DECOMPOSE 1

/* Deprecated: the names above as they were before they took this project's
 * prefix GI_, kept only for modules written against them (this header is
 * installed); use the GI_ names. */
#define INC_SKIP GI_INC_SKIP
#define INC_NUL GI_INC_NUL
#define INC_DECOMP_FIRST GI_INC_DECOMP_FIRST
#define COMP_MODE_COMPOSE GI_COMP_MODE_COMPOSE
#define COMP_MODE_DECOMPOSE GI_COMP_MODE_DECOMPOSE

/* What becomes of an illegal character, by the flags: the first of
 * ILSEQ_DROP, STR_REPLACE_BAD and ILSEQ_TO_HEX that is set. The one place of
 * this order, for the per-character step and every kernel. */
typedef enum gi_illegal_action {
    GI_ILLEGAL_DROP,    /* consumed, nothing written */
    GI_ILLEGAL_REPLACE, /* to_enc's non_id_char, each value mapped with ucs4_to_inc */
    GI_ILLEGAL_TO_HEX,  /* the "IL--" escape of each of its bytes */
    GI_ILLEGAL_FAIL     /* the call ends in front of it with the input's error */
} gi_illegal_action;

static inline gi_illegal_action gi_illegal_action_of(const conv_state *st)
{
    if ((st->flags & ILSEQ_DROP) != 0) return GI_ILLEGAL_DROP;
    if ((st->flags & STR_REPLACE_BAD) != 0) return GI_ILLEGAL_REPLACE;
    if ((st->flags & ILSEQ_TO_HEX) != 0) return GI_ILLEGAL_TO_HEX;
    return GI_ILLEGAL_FAIL;
}

/* What becomes of a character that the target lacks, by the flags: the first
 * of NONID_DROP, NONID_TO_HEX and NONID_TRANSLIT (only when the state has a
 * transliteration module) that is set, else the target's replacement. The
 * one place of this order, for the per-character step and every kernel. */
typedef enum gi_nonid_action {
    GI_NONID_DROP,     /* consumed, nothing written */
    GI_NONID_TO_HEX,   /* the "NI--" escape of each of its bytes */
    GI_NONID_TRANSLIT, /* the transliteration module's substitute, or else as GI_NONID_REPLACE */
    GI_NONID_REPLACE   /* to_enc's non_id_char, copied as target incs */
} gi_nonid_action;

static inline gi_nonid_action gi_nonid_action_of(const conv_state *st)
{
    if ((st->flags & NONID_DROP) != 0) return GI_NONID_DROP;
    if ((st->flags & NONID_TO_HEX) != 0) return GI_NONID_TO_HEX;
    if ((st->flags & NONID_TRANSLIT) != 0 && st->translit_fn != NULL) return GI_NONID_TRANSLIT;
    return GI_NONID_REPLACE;
}

/* Completes a state whose from_enc and to_enc are set: creates each side's
 * private state and loads the transliteration module. 1 on success, 0 on
 * failure with errno set; the caller closes the state in both cases. */
GI_EXPORT int _generic_iconv_open(conv_state *st);

/* Releases what _generic_iconv_open acquired; the record is not freed. */
GI_EXPORT void _generic_iconv_close(conv_state *st);

/* Converts (inbuf and *inbuf not null) or ends a text (otherwise), with the
 * iconv contract: pointers and counts advance in place; the count of input
 * bytes converted non-identically, or (size_t)-1 with errno set. Nothing is
 * written past the reported output.
 *
 * The beginning of a possible hex escape or composed sequence at the end of
 * the input is consumed and held in the state, so that the output does not
 * depend on where the text is cut: when the input ends after whole
 * characters the call succeeds; when it ends inside the next character the
 * call fails with EINVAL and leaves that character unconsumed. The next call
 * continues from the held characters; a call without input writes them as
 * text. A character that takes in held characters counts their bytes too. */
GI_EXPORT size_t _generic_iconv(conv_state *st, const char **inbuf, size_t *inbytesleft, char **outbuf,
                                size_t *outbytesleft);

/* The characters the engine transliterated for st in the calling thread since
 * this was last asked for st; the tally starts again at 0. Each thread keeps
 * one tally, for the state that last transliterated in it, so a caller that
 * asks after each call on a state gets exactly that state's count (a call
 * that fails counts what it transliterated before it stopped). */
GI_EXPORT size_t _generic_iconv_take_transliterated(const conv_state *st);

#ifdef __cplusplus
}
#endif

#endif
