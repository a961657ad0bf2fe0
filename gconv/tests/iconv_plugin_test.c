/*
 * iconv(3) through BIG5-GI.so, as any C program reaches it: GCONV_PATH names
 * the directory with the plug-in and its gconv-modules file before the first
 * iconv_open. Groups:
 *   cases        single conversions with ample room: bytes, result, errno,
 *                how far the input got (a table)
 *   whole table  every row of the Big5 table through the plug-in
 *   every pair   every lead byte before every byte, //IGNORE: the rule for
 *                illegal pairs (an ASCII byte after an illegal lead byte is
 *                read, never lost)
 *   skipping     a caller that writes "?" for each character Big5 lacks and
 *                skips it stops where the library's own BIG5 stops
 *   pieces       every input and output size from 1 byte up gives the bytes
 *                of one call, and no call writes past the room it was given
 *   end of text  reset and flush reach the steps after ours
 *   threads      many descriptors converting at once
 * Prints "N passed, N failed" and exits non-zero on any failure.
 */
#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "encodings/big5/zh_TW.BIG5.h"

static int passed, failed;

static void check(int ok, const char *group, const char *name, const char *what)
{
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    fprintf(stderr, "FAIL: %s: %s: %s\n", group, name, what);
}

/* ---------------------------------------------------------------------- */
/* Conversions */

#define OUT_MAX 200000

/* What a conversion gave: its bytes, the result and errno of the call that
 * ended it, and the input bytes consumed. */
struct conv {
    unsigned char out[OUT_MAX];
    size_t out_len;
    size_t ret;
    int err;
    size_t consumed;
    int overrun; /* a call wrote past the room it was given */
};

static iconv_t open_or_report(const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
        fprintf(stderr, "iconv_open(\"%s\", \"%s\"): %s\n", to, from, strerror(errno));
        exit(2);
    }
    return cd;
}

/* One call with ample room, then the end of the text. */
static void convert_once(const char *to, const char *from, const void *in, size_t len, struct conv *c)
{
    iconv_t cd = open_or_report(to, from);
    char *ip = (char *)in;
    size_t il = len;
    char *op = (char *)c->out;
    size_t ol = sizeof c->out;
    errno = 0;
    c->ret = iconv(cd, &ip, &il, &op, &ol);
    c->err = c->ret == (size_t)-1 ? errno : 0;
    c->consumed = len - il;
    iconv(cd, NULL, NULL, &op, &ol);
    c->out_len = sizeof c->out - ol;
    c->overrun = 0;
    iconv_close(cd);
}

#define GUARD 16

/* Converts with calls that each get at most in_piece more bytes of input and
 * out_room bytes of room, as a caller with small buffers would: an
 * incomplete character at the end of the bytes given is completed by the
 * next call, and room that does not hold the next character is grown.
 * Stops at the first other error that made no progress (//IGNORE reports
 * a loss after converting what it could); ends the text after. */
static void convert_in_pieces(iconv_t cd, const unsigned char *in, size_t len, size_t in_piece, size_t out_room,
                              struct conv *c)
{
    unsigned char block[4096 + GUARD];
    size_t pos = 0, window = in_piece, room = out_room;
    int ending = 0;
    c->out_len = 0;
    c->ret = 0;
    c->err = 0;
    c->overrun = 0;
    for (;;) {
        const size_t given = len - pos < window ? len - pos : window;
        char *ip = (char *)in + pos;
        size_t il = given;
        char *op = (char *)block;
        size_t ol = room;
        memset(block, 0xA5, room + GUARD);
        errno = 0;
        const size_t r = ending ? iconv(cd, NULL, NULL, &op, &ol) : iconv(cd, &ip, &il, &op, &ol);
        const int err = r == (size_t)-1 ? errno : 0;
        for (size_t i = room; i < room + GUARD; ++i) c->overrun |= block[i] != 0xA5;
        const size_t wrote = room - ol, took = ending ? 0 : given - il;
        memcpy(c->out + c->out_len, block, wrote);
        c->out_len += wrote;
        pos += took;
        const int progress = wrote != 0 || took != 0;

        if (err == E2BIG) {
            room = progress ? out_room : room * 2; /* a caller grows a buffer too small for one character */
            continue;
        }
        room = out_room;
        if (ending) break;
        if (err == EINVAL && pos + il < len) { /* incomplete only in the bytes given so far */
            window = progress ? in_piece : window + in_piece;
            continue;
        }
        window = in_piece;
        if (err == EILSEQ && progress && pos < len) {
            /* //IGNORE reports a loss after converting what it could */
            c->ret = r;
            c->err = err;
            continue;
        }
        if (err != 0) {
            c->ret = r;
            c->err = err;
            ending = 1;
        } else if (pos == len) {
            ending = 1;
        }
    }
    c->consumed = pos;
}

static int same_bytes(const struct conv *c, const void *want, size_t want_len)
{
    return c->out_len == want_len && memcmp(c->out, want, want_len) == 0;
}

/* ---------------------------------------------------------------------- */
/* Cases */

struct conv_case {
    const char *name;
    const char *to, *from;
    const char *in;
    size_t in_len;
    const char *want;
    size_t want_len;
    size_t want_ret; /* (size_t)-1: an error */
    int want_err;
    size_t want_consumed;
};

#define S(lit) lit, sizeof lit - 1
#define FAILS ((size_t)-1)

/* UTF-8: 中 E4B8AD, 文 E69687, 一 E4B880, 가 EAB080 (not in Big5), é C3A9,
 * € E282AC, ～ EFBD9E, U+FEFF EFBBBF, U+FFFF EFBFBF.
 * Big5: 中 A4A4, 文 A4E5, 一 A440, ～ A1E3. */
static const struct conv_case to_big5_cases[] = {
    {"ASCII and hanzi", "BIG5-GI", "UTF-8", S("A\xe4\xb8\xad\xe6\x96\x87\n"), S("A\xa4\xa4\xa4\xe5\n"), 0, 0, 8},
    {"NUL is text", "BIG5-GI", "UTF-8", S("a\0b"), S("a\0b"), 0, 0, 3},
    {"the alias BIG5GI", "BIG5GI", "UTF-8", S("\xe4\xb8\x80"), S("\xa4\x40"), 0, 0, 3},
    {"a character Big5 lacks fails in front of it", "BIG5-GI", "UTF-8", S("ab\xea\xb0\x80" "cd"), S("ab"), FAILS,
     EILSEQ, 2},
    {"//IGNORE drops it and reports the loss at the end", "BIG5-GI//IGNORE", "UTF-8", S("ab\xea\xb0\x80" "cd"),
     S("abcd"), FAILS, EILSEQ, 7},
    {"//TRANSLIT substitutes and counts", "BIG5-GI//TRANSLIT", "UTF-8", S("caf\xc3\xa9 \xe2\x82\xac \xef\xbd\x9e"),
     S("cafe EUR \xa1\xe3"), 3, 0, 13},
    {"//TRANSLIT writes ? without a substitute", "BIG5-GI//TRANSLIT", "UTF-8", S("a\xea\xb0\x80"), S("a?"), 1, 0, 4},
    {"//TRANSLIT//IGNORE", "BIG5-GI//TRANSLIT//IGNORE", "UTF-8", S("\xc3\xa9\xea\xb0\x80"), S("e?"), 2, 0, 5},
    {"U+FEFF inside the text is a character Big5 lacks", "BIG5-GI", "UTF-8", S("a\xef\xbb\xbf" "b"), S("a"), FAILS,
     EILSEQ, 1},
    {"//IGNORE drops U+FEFF and reports the loss", "BIG5-GI//IGNORE", "UTF-8", S("a\xef\xbb\xbf" "b"), S("ab"), FAILS,
     EILSEQ, 5},
    {"//TRANSLIT drops U+FEFF and counts it", "BIG5-GI//TRANSLIT", "UTF-8", S("a\xef\xbb\xbf" "b"), S("ab"), 1, 0, 5},
    {"a noncharacter is illegal", "BIG5-GI", "UTF-8", S("a\xef\xbf\xbf" "b"), S("a"), FAILS, EILSEQ, 1},
    {"//IGNORE drops illegal characters too", "BIG5-GI//IGNORE", "UTF-8", S("a\xef\xbf\xbf" "b"), S("ab"), FAILS,
     EILSEQ, 5},
    {"UCS-4LE in, through the library's internal form", "BIG5-GI", "UCS-4LE", S("A\0\0\0\x2d\x4e\0\0"), S("A\xa4\xa4"), 0,
     0, 8},
    {"an incomplete UCS-4LE character is left in the input", "BIG5-GI", "UCS-4LE", S("A\0\0\0\x2d\x4e\0\0" "b\0"),
     S("A\xa4\xa4"), FAILS, EINVAL, 8},
    {"UCS-4LE that Big5 lacks", "BIG5-GI", "UCS-4LE", S("A\0\0\0\0\xac\0\0" "b\0\0\0"), S("A"), FAILS, EILSEQ, 4},
    {"UCS-4LE //TRANSLIT", "BIG5-GI//TRANSLIT", "UCS-4LE", S("\xe9\0\0\0 \0\0\0\xac\x20\0\0"), S("e EUR"), 2, 0,
     12},
    {"UCS-4LE //IGNORE", "BIG5-GI//IGNORE", "UCS-4LE", S("A\0\0\0\0\xac\0\0" "b\0\0\0"), S("Ab"), FAILS, EILSEQ,
     12},
};

/* Big5 in: one step of ours, then the library's step to the target when
 * it is not UCS-4LE, UTF-8 or the internal form. */
static const struct conv_case from_big5_cases[] = {
    {"Big5 to UTF-8, converted by our step alone", "UTF-8", "BIG5-GI", S("A\xa4\x40\xa4\xa4\n"),
     S("A\xe4\xb8\x80\xe4\xb8\xad\n"), 0, 0, 6},
    {"Big5 to UCS-4LE, converted by our step alone", "UCS-4LE", "BIG5-GI", S("A\xa4\x40"),
     S("A\0\0\0\0\x4e\0\0"), 0, 0, 3},
    {"Big5 to UTF-16, a step from a shared object after ours", "UTF-16", "BIG5-GI", S("A\xa4\x40"),
     S("\xff\xfe" "A\0\0\x4e"), 0, 0, 3},
    {"Big5 to the library's BIG5", "BIG5", "BIG5-GI", S("\xa4\xa4\xa4\xe5"), S("\xa4\xa4\xa4\xe5"), 0, 0, 4},
    {"a lead byte at the end is incomplete", "UTF-8", "BIG5-GI", S("A\xa4"), S("A"), FAILS, EINVAL, 1},
    {"a byte that begins no character", "UTF-8", "BIG5-GI", S("A\xff\xa4\x40"), S("A"), FAILS, EILSEQ, 1},
    {"a code without a character", "UTF-8", "BIG5-GI", S("A\xa3\xc0"), S("A"), FAILS, EILSEQ, 1},
    {"a lead byte before a line feed", "UTF-8", "BIG5-GI", S("\xa4\nB"), S(""), FAILS, EILSEQ, 0},
    {"//IGNORE drops illegal bytes, keeps the line feed", "UTF-8//IGNORE", "BIG5-GI",
     S("A\xff\xa4\x40\x80\xa4\nB"), S("A\xe4\xb8\x80\nB"), FAILS, EILSEQ, 8},
    {"a lead byte before an ASCII byte without a character", "UTF-8", "BIG5-GI", S("a\xc8\x5c"), S("a"), FAILS,
     EILSEQ, 1},
    {"//IGNORE drops the lead byte alone, keeps the backslash", "UTF-8//IGNORE", "BIG5-GI",
     S("a\xc8\x5c\"\xa3\xe1" "b"), S("a\\\"b"), FAILS, EILSEQ, 7},
    {"NUL is text", "UTF-8", "BIG5-GI", S("a\0b"), S("a\0b"), 0, 0, 3},
    {"a character the target lacks stops in front of its Big5 bytes", "ISO-8859-1", "BIG5-GI", S("A\xa4\x40" "B"),
     S("A"), FAILS, EILSEQ, 1},
    {"the target's //IGNORE", "ISO-8859-1//IGNORE", "BIG5-GI", S("A\xa4\x40" "B"), S("AB"), FAILS, EILSEQ, 4},
    {"the target's //TRANSLIT", "ASCII//TRANSLIT", "BIG5-GI", S("A\xa4\x40" "B"), S("A?B"), 1, 0, 4},
};

static void run_cases(const char *group, const struct conv_case *cases, size_t n)
{
    static struct conv c;
    for (size_t i = 0; i < n; ++i) {
        const struct conv_case *k = &cases[i];
        convert_once(k->to, k->from, k->in, k->in_len, &c);
        check(same_bytes(&c, k->want, k->want_len), group, k->name, "bytes");
        check(c.ret == k->want_ret, group, k->name, "result");
        check(c.err == k->want_err, group, k->name, "errno");
        check(c.consumed == k->want_consumed, group, k->name, "input consumed");
    }
}

/* The plug-in's own step alone: wide characters (the library's internal
 * form) in, so that an incomplete character reaches our step itself. */
static void run_wide_cases(void)
{
    static struct conv c;
    const wchar_t text[] = {L'A', 0x4E2D, 0xAC00, L'B'};
    convert_once("BIG5-GI", "WCHAR_T", text, 2 * sizeof(wchar_t) + 3, &c);
    check(same_bytes(&c, "A\xa4\xa4", 3) && c.err == EINVAL && c.consumed == 2 * sizeof(wchar_t), "cases",
          "an incomplete wide character is left in the input", "EINVAL in front of it");
    convert_once("BIG5-GI", "WCHAR_T", text, sizeof text, &c);
    check(same_bytes(&c, "A\xa4\xa4", 3) && c.err == EILSEQ && c.consumed == 2 * sizeof(wchar_t), "cases",
          "a wide character Big5 lacks", "EILSEQ in front of it");
    convert_once("BIG5-GI//IGNORE", "WCHAR_T", text, sizeof text, &c);
    check(same_bytes(&c, "A\xa4\xa4" "B", 4) && c.err == EILSEQ && c.consumed == sizeof text, "cases",
          "a wide character Big5 lacks, //IGNORE", "dropped, EILSEQ at the end");
}

/* A long wide text converted in calls of little room: 'a's, a run of a
 * character Big5 lacks (hangul, which //IGNORE drops: it writes nothing),
 * U+FEFF before and after. A call looks for the mark a part of its input
 * at a time (the parts bounded by its room, short after a mark), and the
 * run takes the conversion past a part's end, so that parts end on 'a's,
 * in the run and next to marks here. In the library's aligned buffers and
 * in a caller's unaligned one. */
#define LONG_WIDE_CHARS 3000
#define LACKED_FROM 1000
#define LACKED_TO 2018
#define MARK_AT 2600 /* and 2601, and 500 */

static wchar_t long_wide_char(size_t i)
{
    if (i >= LACKED_FROM && i < LACKED_TO) return 0xAC00;
    return i == 500 || i == MARK_AT || i == MARK_AT + 1 ? 0xFEFF : L'a';
}

struct long_text_case {
    const char *to;
    int translit; /* the hangul becomes "?" */
    int err;
    size_t consumed_chars;
};

static const struct long_text_case long_text_cases[] = {
    {"BIG5-GI", 0, EILSEQ, 500},
    {"BIG5-GI//IGNORE", 0, EILSEQ, LONG_WIDE_CHARS},
    {"BIG5-GI//TRANSLIT", 1, 0, LONG_WIDE_CHARS},
};

static void run_long_wide_text(void)
{
    static unsigned char bytes[4 * LONG_WIDE_CHARS + 1];
    static unsigned char want[LONG_WIDE_CHARS];
    static struct conv c;
    const size_t rooms[] = {1, 7, 4096};
    for (size_t offset = 0; offset <= 1; ++offset) {
        unsigned char *text = bytes + offset;
        for (size_t i = 0; i < LONG_WIDE_CHARS; ++i) {
            const wchar_t ch = long_wide_char(i);
            memcpy(text + 4 * i, &ch, 4);
        }
        for (size_t k = 0; k < sizeof long_text_cases / sizeof long_text_cases[0]; ++k) {
            const struct long_text_case *t = &long_text_cases[k];
            size_t want_len = 0;
            for (size_t i = 0; i < t->consumed_chars; ++i) {
                const wchar_t ch = long_wide_char(i);
                if (ch == L'a') want[want_len++] = 'a';
                else if (ch == 0xAC00 && t->translit) want[want_len++] = '?';
            }
            int ok = 1;
            for (size_t r = 0; r < sizeof rooms / sizeof rooms[0]; ++r) {
                iconv_t cd = open_or_report(t->to, "WCHAR_T");
                convert_in_pieces(cd, text, 4 * LONG_WIDE_CHARS, 4 * LONG_WIDE_CHARS, rooms[r], &c);
                iconv_close(cd);
                ok &= same_bytes(&c, want, want_len) && c.err == t->err && c.consumed == 4 * t->consumed_chars &&
                      !c.overrun;
            }
            check(ok, "cases", offset ? "a long unaligned wide text, little room" : "a long wide text, little room",
                  t->to);
        }
    }
}

/* ---------------------------------------------------------------------- */
/* Skipping */

/* The usual caller's loop over wide text: on EILSEQ it writes "?" itself and
 * skips the character; each call gets `room` bytes (grown while one
 * character does not fit). The bytes, and the character index of each
 * EILSEQ, joined into c->out after the text's bytes (0xFF and two bytes). */
static void skip_unmappable(const char *to, const wchar_t *text, size_t chars, size_t room, struct conv *c)
{
    iconv_t cd = open_or_report(to, "WCHAR_T");
    char *ip = (char *)text;
    size_t il = chars * sizeof(wchar_t);
    size_t stops[64];
    size_t n_stops = 0, call_room = room;
    c->out_len = 0;
    c->err = 0;
    for (;;) {
        char *op = (char *)c->out + c->out_len;
        size_t ol = call_room;
        const char *before = ip;
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        const int err = r == (size_t)-1 ? errno : 0;
        c->out_len += call_room - ol;
        const int progress = ip != before || ol != call_room;
        call_room = err == E2BIG && !progress ? call_room * 2 : room;
        if (err == EILSEQ && il >= sizeof(wchar_t) && n_stops < sizeof stops) {
            stops[n_stops++] = (size_t)(ip - (char *)text) / sizeof(wchar_t);
            c->out[c->out_len++] = '?';
            ip += sizeof(wchar_t);
            il -= sizeof(wchar_t);
        } else if (err != E2BIG) {
            c->err = err;
            break;
        }
    }
    c->consumed = chars * sizeof(wchar_t) - il;
    iconv_close(cd);
    for (size_t i = 0; i < n_stops; ++i) {
        c->out[c->out_len++] = 0xFF;
        c->out[c->out_len++] = (unsigned char)(stops[i] >> 8);
        c->out[c->out_len++] = (unsigned char)stops[i];
    }
}

/* Characters Big5 lacks (hangul) at every distance from each other up to
 * past the short first engine call after a stop, next to ASCII "?", NUL and
 * two-byte codes, first and last: what the library's own BIG5 gives, in
 * each of our code sets (the letter-and-mark code set takes its general
 * path), with every room. */
static void run_skipping(void)
{
    static const wchar_t filler[] = {L'a', L'?', 0x4E2D, 0, 0x6587};
    static const size_t gaps[] = {0, 0, 1, 2, 3, 4, 5, 8, 13, 21, 34, 55, 63, 64, 65, 66, 70, 130};
    static wchar_t text[1024];
    static struct conv theirs, ours;
    size_t chars = 0, f = 0;
    for (size_t g = 0; g < sizeof gaps / sizeof gaps[0]; ++g) {
        text[chars++] = 0xAC00;
        for (size_t i = 0; i < gaps[g]; ++i) text[chars++] = filler[f++ % (sizeof filler / sizeof filler[0])];
    }
    text[chars++] = 0xAC01;
    static const char *const code_sets[] = {"BIG5-GI", "CP950-GI", "BIG5-HKSCS-GI"};
    static const size_t rooms[] = {1, 2, 3, 5, 64, 4096};
    for (size_t k = 0; k < sizeof code_sets / sizeof code_sets[0]; ++k) {
        int all_same = 1;
        for (size_t r = 0; r < sizeof rooms / sizeof rooms[0]; ++r) {
            skip_unmappable("BIG5", text, chars, rooms[r], &theirs);
            skip_unmappable(code_sets[k], text, chars, rooms[r], &ours);
            const int same = same_bytes(&ours, theirs.out, theirs.out_len) && ours.err == theirs.err &&
                             ours.consumed == theirs.consumed;
            if (!same && all_same)
                fprintf(stderr, "%s, room %zu: %zu bytes and stops (BIG5: %zu), errno %d (%d)\n", code_sets[k],
                        rooms[r], ours.out_len, theirs.out_len, ours.err, theirs.err);
            all_same &= same;
        }
        check(all_same, "skipping", code_sets[k], "the bytes and stops of the library's BIG5, every room");
    }
}

/* ---------------------------------------------------------------------- */
/* Whole table */

static const big5_map_entry *load_table(void)
{
    void *module = dlopen(GI_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        exit(2);
    }
    return (const big5_map_entry *)dlsym(module, "unicode_big5_tab");
}

static void run_whole_table(void)
{
    const big5_map_entry *tab = load_table();
    check(tab != NULL, "whole table", "the module's table", "found");
    if (tab == NULL) return;
    static wchar_t text[UNICODE_BIG5_TAB_ROWS];
    static unsigned char want[2 * UNICODE_BIG5_TAB_ROWS];
    size_t want_len = 0;
    for (size_t i = 0; i < UNICODE_BIG5_TAB_ROWS; ++i) {
        text[i] = (wchar_t)tab[i].from_code;
        if (tab[i].to_code > 0xFF) want[want_len++] = (unsigned char)(tab[i].to_code >> 8);
        want[want_len++] = (unsigned char)tab[i].to_code;
    }
    static struct conv c;
    convert_once("BIG5-GI", "WCHAR_T", text, sizeof text, &c);
    check(same_bytes(&c, want, want_len) && c.ret == 0, "whole table", "every row, to Big5", "the table's codes");
    convert_once("WCHAR_T", "BIG5-GI", want, want_len, &c);
    check(same_bytes(&c, text, sizeof text) && c.ret == 0, "whole table", "every row, from Big5",
          "the table's code points");
    /* The same code points in UTF-8 (all below U+10000). */
    static unsigned char utf8[3 * UNICODE_BIG5_TAB_ROWS];
    size_t utf8_len = 0;
    for (size_t i = 0; i < UNICODE_BIG5_TAB_ROWS; ++i) {
        const unsigned cp = (unsigned)text[i];
        if (cp < 0x80) {
            utf8[utf8_len++] = (unsigned char)cp;
        } else if (cp < 0x800) {
            utf8[utf8_len++] = (unsigned char)(0xC0 | cp >> 6);
            utf8[utf8_len++] = (unsigned char)(0x80 | (cp & 0x3F));
        } else {
            utf8[utf8_len++] = (unsigned char)(0xE0 | cp >> 12);
            utf8[utf8_len++] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            utf8[utf8_len++] = (unsigned char)(0x80 | (cp & 0x3F));
        }
    }
    convert_once("UTF-8", "BIG5-GI", want, want_len, &c);
    check(same_bytes(&c, utf8, utf8_len) && c.ret == 0, "whole table", "every row, from Big5 to UTF-8",
          "the table's characters");
}

/* ---------------------------------------------------------------------- */
/* Every pair */

/* Every lead byte A1-FE before every byte 00-FF, pair after pair, read with
 * //IGNORE: a pair of the table is its code point; a lead byte before an
 * ASCII byte that together have no character is dropped alone and the
 * ASCII byte read; any other pair without a character is dropped whole. */
static void run_every_pair(void)
{
    const big5_map_entry *tab = load_table();
    if (tab == NULL) return;
    static uint32_t ucs_of[0x10000];
    for (size_t i = 0; i < UNICODE_BIG5_TAB_ROWS; ++i) ucs_of[tab[i].to_code] = tab[i].from_code;
    static unsigned char text[2 * 94 * 256];
    static wchar_t want[94 * 256];
    size_t len = 0, want_len = 0;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            text[len++] = (unsigned char)lead;
            text[len++] = (unsigned char)second;
            const uint32_t cp = ucs_of[lead << 8 | second];
            if (cp != 0 || second < 0x80) want[want_len++] = (wchar_t)(cp != 0 ? cp : second);
        }
    }
    static struct conv c;
    convert_once("WCHAR_T//IGNORE", "BIG5-GI", text, len, &c);
    check(same_bytes(&c, want, want_len * sizeof want[0]) && c.consumed == len, "every pair",
          "every lead byte before every byte, //IGNORE", "the characters and the ASCII bytes after illegal lead bytes");
}

/* ---------------------------------------------------------------------- */
/* Pieces */

struct piece_case {
    const char *name;
    const char *to, *from;
    const char *in;
    size_t in_len;
};

/* Texts with one-byte, two-byte and (transliterated) longer output, a
 * character that fails, and NUL. */
static const struct piece_case piece_cases[] = {
    {"UTF-8 to Big5", "BIG5-GI", "UTF-8", S("A\xe4\xb8\xad\xe6\x96\x87 1\xe4\xb8\x80\0z\xef\xbd\x9e\n")},
    {"UTF-8 to Big5, failing", "BIG5-GI", "UTF-8", S("\xe4\xb8\xad" "ab\xea\xb0\x80" "cd")},
    {"UTF-8 to Big5, //IGNORE", "BIG5-GI//IGNORE", "UTF-8", S("\xe4\xb8\xad" "ab\xea\xb0\x80" "cd\xe6\x96\x87")},
    {"UTF-8 to Big5, //TRANSLIT", "BIG5-GI//TRANSLIT", "UTF-8",
     S("caf\xc3\xa9 \xe2\x82\xac\xe4\xb8\xad\xea\xb0\x80" "x")},
    {"UCS-4LE to Big5", "BIG5-GI", "UCS-4LE", S("A\0\0\0\x2d\x4e\0\0" "b\0\0\0\x87\x65\0\0")},
    {"Big5 to UTF-8", "UTF-8", "BIG5-GI", S("A\xa4\xa4\xa4\xe5 1\xa4\x40\0z\xa1\xe3\n")},
    {"Big5 to UTF-8, failing", "UTF-8", "BIG5-GI", S("\xa4\xa4" "ab\xff" "cd")},
    {"Big5 to UTF-8, //IGNORE", "UTF-8//IGNORE", "BIG5-GI", S("\xa4\xa4" "ab\xff\xa4\n" "cd\xa4\xe5")},
    {"Big5 to UTF-16", "UTF-16", "BIG5-GI", S("A\xa4\xa4\xa4\xe5 1\xa4\x40\n")},
    {"Big5 to the library's BIG5", "BIG5", "BIG5-GI", S("A\xa4\xa4\xa4\xe5 1\xa4\x40\n")},
    {"Big5 to wide characters", "WCHAR_T", "BIG5-GI", S("A\xa4\xa4\xa4\xe5 1\xa4\x40\n")},
};

static void run_pieces(void)
{
    static struct conv whole, piecewise;
    for (size_t i = 0; i < sizeof piece_cases / sizeof piece_cases[0]; ++i) {
        const struct piece_case *k = &piece_cases[i];
        convert_once(k->to, k->from, k->in, k->in_len, &whole);
        int all_same = 1, no_overrun = 1;
        for (size_t in_piece = 1; in_piece <= 9; ++in_piece) {
            for (size_t room = 1; room <= 9; ++room) {
                iconv_t cd = open_or_report(k->to, k->from);
                convert_in_pieces(cd, (const unsigned char *)k->in, k->in_len, in_piece, room, &piecewise);
                iconv_close(cd);
                const int same = same_bytes(&piecewise, whole.out, whole.out_len) && piecewise.err == whole.err &&
                                 piecewise.consumed == whole.consumed;
                if (!same && all_same)
                    fprintf(stderr, "%s: input %zu, room %zu: %zu bytes (one call: %zu), errno %d (%d)\n", k->name,
                            in_piece, room, piecewise.out_len, whole.out_len, piecewise.err, whole.err);
                all_same &= same;
                no_overrun &= !piecewise.overrun;
            }
        }
        check(all_same, "pieces", k->name, "every input and room size gives the bytes of one call");
        check(no_overrun, "pieces", k->name, "no call writes past its room");
    }
}

/* ---------------------------------------------------------------------- */
/* End of text */

/* Converts text, resets with a null input (without and with room), converts
 * it again and ends it: the output of a descriptor over several texts. */
static size_t two_texts(const char *to, const char *from, const char *in, size_t len, unsigned char *out,
                        size_t room)
{
    iconv_t cd = open_or_report(to, from);
    char *op = (char *)out;
    size_t ol = room;
    for (int round = 0; round < 2; ++round) {
        char *ip = (char *)in;
        size_t il = len;
        iconv(cd, &ip, &il, &op, &ol);
        iconv(cd, NULL, NULL, &op, &ol); /* ends the text */
    }
    iconv(cd, NULL, NULL, NULL, NULL); /* a reset without output */
    char *ip = (char *)in;
    size_t il = len;
    iconv(cd, &ip, &il, &op, &ol);
    iconv(cd, NULL, NULL, &op, &ol);
    iconv_close(cd);
    return room - ol;
}

/* The library's own BIG5 and ours agree on these characters, so each
 * target's steps after ours must write exactly what they write after its. */
static void run_end_of_text(void)
{
    static const char big5[] = "A\xa4\xa4\xa4\xe5";
    static const char utf8[] = "A\xe4\xb8\xad\xe6\x96\x87";
    const char *targets[] = {"UTF-16", "ISO-2022-CN", "UTF-8"};
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i) {
        unsigned char ours[256], theirs[256];
        size_t n_ours = two_texts(targets[i], "BIG5-GI", big5, sizeof big5 - 1, ours, sizeof ours);
        size_t n_theirs = two_texts(targets[i], "BIG5", big5, sizeof big5 - 1, theirs, sizeof theirs);
        check(n_ours == n_theirs && memcmp(ours, theirs, n_ours) == 0 && n_ours > 6, "end of text", targets[i],
              "Big5 read, reset and ended as by the library's BIG5");
    }
    unsigned char ours[64], theirs[64];
    size_t n_ours = two_texts("BIG5-GI", "UTF-8", utf8, sizeof utf8 - 1, ours, sizeof ours);
    size_t n_theirs = two_texts("BIG5", "UTF-8", utf8, sizeof utf8 - 1, theirs, sizeof theirs);
    check(n_ours == n_theirs && memcmp(ours, theirs, n_ours) == 0, "end of text", "to Big5",
          "as by the library's BIG5");
}

/* ---------------------------------------------------------------------- */
/* Threads */

#define THREADS 8
#define ROUNDS 40

struct thread_job {
    int id;
    int ok;
};

static void *convert_repeatedly(void *arg)
{
    struct thread_job *job = arg;
    static const char text[] = "A\xe4\xb8\xad\xe6\x96\x87 1\xe4\xb8\x80\n";
    static const char want[] = "A\xa4\xa4\xa4\xe5 1\xa4\x40\n";
    static struct conv results[THREADS];
    struct conv *c = &results[job->id];
    job->ok = 1;
    for (int round = 0; round < ROUNDS; ++round) {
        const int back = (round + job->id) % 3 == 2;
        const char *to = back ? "UTF-8" : (round + job->id) % 3 == 0 ? "BIG5-GI" : "BIG5-GI//TRANSLIT";
        iconv_t cd = open_or_report(to, back ? "BIG5-GI" : "UTF-8");
        const char *in = back ? want : text, *out = back ? text : want;
        convert_in_pieces(cd, (const unsigned char *)in, strlen(in), 1 + (size_t)(round % 5),
                          2 + (size_t)(job->id % 3), c);
        iconv_close(cd);
        job->ok &= same_bytes(c, out, strlen(out)) && c->err == 0;
    }
    return NULL;
}

static void run_threads(void)
{
    pthread_t threads[THREADS];
    struct thread_job jobs[THREADS];
    for (int i = 0; i < THREADS; ++i) {
        jobs[i].id = i;
        pthread_create(&threads[i], NULL, convert_repeatedly, &jobs[i]);
    }
    int ok = 1;
    for (int i = 0; i < THREADS; ++i) {
        pthread_join(threads[i], NULL);
        ok &= jobs[i].ok;
    }
    check(ok, "threads", "eight threads, own descriptors, shared steps, both directions", "every conversion exact");
}

int main(void)
{
    /* Before the first iconv_open: the library reads its configuration once. */
    setenv("GCONV_PATH", GI_TEST_GCONV_DIR, 1);

    run_cases("cases", to_big5_cases, sizeof to_big5_cases / sizeof to_big5_cases[0]);
    run_cases("cases", from_big5_cases, sizeof from_big5_cases / sizeof from_big5_cases[0]);
    run_wide_cases();
    run_long_wide_text();
    run_skipping();
    run_whole_table();
    run_every_pair();
    run_pieces();
    run_end_of_text();
    run_threads();

    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
