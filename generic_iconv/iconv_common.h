/*
 * The entry points of a conversion module built on the engine, as the host's
 * iconv framework calls them, and the control request codes. Compiles as C
 * and C++.
 */
#ifndef GENERIC_ICONV_ICONV_COMMON_H
#define GENERIC_ICONV_ICONV_COMMON_H

#include <stddef.h>

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Control requests of _icv_iconvctl. */
#define CTL_GET_FLAGS 1       /* *arg receives the whole flags word */
#define CTL_GET_DISCARD 2     /* *arg receives 1 if ILSEQ_DROP or NONID_DROP is set */
#define CTL_GET_TRANSLIT 3    /* *arg receives 1 if NONID_TRANSLIT is set */
#define CTL_SET_FLAGS 4       /* *arg replaces the whole flags word */
#define CTL_SET_DISCARD 5     /* *arg != 0 sets, 0 clears ILSEQ_DROP and NONID_DROP */
#define CTL_SET_TRANSLIT 6    /* *arg != 0 sets, 0 clears NONID_TRANSLIT */
#define CTL_GET_MODULE_INFO 7 /* *arg receives the state's module_info */
/* Requests of this project, numbered apart from the seven above. */
#define GI_CTL_GET_TRANSLIT_LOADED 0x100 /* *arg receives 1 if the state has a transliteration module, else 0 */
/* *arg receives the characters transliterated for the state in this thread
 * since the last such request (_generic_iconv_take_transliterated, INT_MAX
 * at most); the count starts again. */
#define GI_CTL_TAKE_TRANSLITERATED 0x101

/* The failure value of a handle. */
#define GI_ICV_FAILED_HANDLE ((void *)-1)

/* Deprecated: the names above as they were before they took this project's
 * prefix GI_, kept only for modules and hosts written against them (these
 * headers are installed); use the GI_ names. */
#define CTL_GET_TRANSLIT_LOADED GI_CTL_GET_TRANSLIT_LOADED
#define CTL_TAKE_TRANSLITERATED GI_CTL_TAKE_TRANSLITERATED
#define ICV_FAILED_HANDLE GI_ICV_FAILED_HANDLE

/* Creates a conversion; the handle is its state, or GI_ICV_FAILED_HANDLE with
 * errno set. Defined by each module: it names the module's two encodings. */
GI_EXPORT void *_icv_open(void);

/* As _icv_open, then stores flags (the whole word) in the state. The second
 * argument is not used. */
GI_EXPORT void *_icv_open_attr(int flags, void *reserved);

/* Converts, or with a null *inbuf (or inbuf) ends the text; see
 * _generic_iconv. */
GI_EXPORT size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                            size_t *outbytesleft);

/* Releases the conversion; a null handle sets errno to EBADF. */
GI_EXPORT void _icv_close(void *cd);

/* Reads or changes the behaviour of an open conversion: 0, or -1 with errno
 * ENOTSUP for an unknown request. */
GI_EXPORT int _icv_iconvctl(void *cd, int request, void *arg);

/* Converts a whole string in one call with a private state: the input array
 * and its length (on return: bytes not converted), the output array and its
 * room (on return: room left), and flags of which STR_KEEP_NUL and
 * STR_REPLACE_BAD are used. */
GI_EXPORT size_t _icv_iconvstr(const char *inarray, size_t *inlen, char *outarray, size_t *outlen, int flags);

#ifdef __cplusplus
}
#endif

#endif
