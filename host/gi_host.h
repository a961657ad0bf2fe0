/*
 * The host layer: opens a conversion by its two code-set names, loading the
 * module "FROM%TO.so" from a module directory, and forwards conversion,
 * control requests and close to the module's entry points.
 *
 * Compiles as C and C++. No function of this API throws; failures are
 * reported as a result value with errno set, and the refusals of the host
 * itself (bad names, missing modules, missing entry points) also leave a
 * message for gi_host_last_error().
 */
#ifndef GI_HOST_GI_HOST_H
#define GI_HOST_GI_HOST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define GI_HOST_API __attribute__((visibility("default")))
#else
#define GI_HOST_API
#endif

/* The environment variable that names another module directory. It is
 * ignored in a set-user-ID or set-group-ID process. */
#define GI_HOST_MODULE_DIR_ENV "GI_HOST_MODULE_DIR"

/* One open conversion: the loaded module and the module's own handle. */
typedef struct gi_host_conv gi_host_conv;

/* The directory that gi_host_open searches: the value of GI_HOST_MODULE_DIR
 * when it is set, not empty and the process is not set-user-ID or
 * set-group-ID, else the directory compiled into the library. */
GI_HOST_API const char *gi_host_module_dir(void);

/* 1 if name may be a code-set name: letters, digits, '.', '_' and '-' only,
 * not empty, not starting with '.', at most GI_HOST_NAME_MAX bytes; or one of
 * the other names gi_host_list_aliases lists (BIG5-HKSCS:2008). */
#define GI_HOST_NAME_MAX 64
GI_HOST_API int gi_host_valid_name(const char *name);

/* The name under which the modules know the code set `name`. Code-set names
 * are not case sensitive, and some code sets go by several names: an alias
 * gives the name of its code set ("UTF8" and "utf8" give "UTF-8",
 * "UTF-32LE" gives "UCS-4LE", "BIG-5" gives "BIG5"; gi_host_list_aliases
 * lists them all), any other valid name is itself in upper case. Writes that
 * name and its NUL to buf, which has room for size bytes (GI_HOST_NAME_MAX + 1
 * always suffice), and returns buf; NULL with errno set when name is not a
 * valid code-set name (EINVAL) or buf is too small (ERANGE). */
GI_HOST_API const char *gi_host_canonical_name(const char *name, char *buf, size_t size);

/* Opens a conversion from code set `from` to code set `to` with the module
 * "<from>%<to>.so" of gi_host_module_dir(), or, when no file has that name,
 * the module of their canonical names (gi_host_canonical_name), so that
 * "utf8" to "big5" opens "UTF-8%BIG5.so". flags are the module's behaviour
 * flags (generic_iconv/generic_iconv.h); 0 opens with the module's
 * defaults. Returns the conversion, or NULL with errno set:
 *   EINVAL  "no such module" (not an incomplete character, as from
 *           gi_host_iconv): a name is not a valid code-set name, there is
 *           no such module (by either name),
 *           the file is not a regular file (or a link to one; a FIFO, a
 *           directory or a device is never opened), or it is not a module
 *           with the required entry points (_icv_open, _icv_iconv,
 *           _icv_close), which is unloaded again;
 *   ENOTSUP flags are not 0 and the module can take none (it has neither
 *           _icv_open_attr nor _icv_iconvctl);
 *   ENOMEM  or whatever the module's own open set. */
GI_HOST_API gi_host_conv *gi_host_open(const char *from, const char *to, int flags);

/* As gi_host_open, in the module directory dir (NULL: gi_host_module_dir()). */
GI_HOST_API gi_host_conv *gi_host_open_in(const char *dir, const char *from, const char *to, int flags);

/* Converts with the iconv contract: the pointers and counts advance in
 * place; the result is the module's (for the modules of this project, the
 * count of input bytes converted non-identically), or (size_t)-1 with errno
 * set (E2BIG: output full; EINVAL: the input ends inside a character --
 * not the "no such module" of gi_host_open; EILSEQ: illegal input, *inbuf
 * at its first byte). A call that returns (size_t)-1 returns no count: the
 * non-identical count of the characters it converted before it stopped is
 * lost. A caller that needs the count ends each call's input after a whole
 * character and gives it room for that input's output, so that the call does
 * not stop with E2BIG or EINVAL (as big5conv does for --verbose), or asks
 * the module with a control request (GI_CTL_TAKE_TRANSLITERATED counts the
 * transliterated characters across calls). A null inbuf or *inbuf
 * ends the text: what the conversion holds back is written out and the state
 * is reset; every text must end with such a call. A null cv is EBADF. These
 * results are the module's own and leave gi_host_last_error() alone. */
GI_HOST_API size_t gi_host_iconv(gi_host_conv *cv, const char **inbuf, size_t *inbytesleft, char **outbuf,
                                 size_t *outbytesleft);

/* A control request (CTL_* of generic_iconv/iconv_common.h) on the open
 * conversion: 0, or -1 with errno set. ENOTSUP when the module has no
 * _icv_iconvctl (or refuses the request); EBADF for a null cv and EINVAL for
 * a null arg, which are never passed on to the module. */
GI_HOST_API int gi_host_ctl(gi_host_conv *cv, int request, int *arg);

/* Converts a whole string in one call with the module of cv
 * (_icv_iconvstr): in, *inlen, out and *outlen as there, flags of which the
 * module uses STR_KEEP_NUL and STR_REPLACE_BAD. The conversion state of cv is
 * not touched. (size_t)-1 with errno set on failure; ENOTSUP when the module
 * has no _icv_iconvstr. */
GI_HOST_API size_t gi_host_iconvstr(gi_host_conv *cv, const char *in, size_t *inlen, char *out, size_t *outlen,
                                    int flags);

/* Closes the conversion and unloads its module. NULL is ignored; errno is
 * kept. */
GI_HOST_API void gi_host_close(gi_host_conv *cv);

/* Calls fn(from, to, ctx) for every conversion that the module directory dir
 * (NULL: gi_host_module_dir()) offers, that is every regular file (or link
 * to one) named "<from>%<to>.so" with two valid code-set names, in the byte
 * order of the file names. The modules are not loaded. Stops early when fn returns other
 * than 0 and returns that value; 0 when all were listed; -1 with errno set
 * when the directory cannot be read. fn must not throw. */
typedef int (*gi_host_list_fn)(const char *from, const char *to, void *ctx);
GI_HOST_API int gi_host_list(const char *dir, gi_host_list_fn fn, void *ctx);

/* Calls fn(alias, name, ctx) for every alias that gi_host_canonical_name
 * knows, with the name of its code set, grouped by code set. Stops early
 * when fn returns other than 0 and returns that value; 0 when all were
 * listed. fn must not throw. */
GI_HOST_API int gi_host_list_aliases(gi_host_list_fn fn, void *ctx);

/* A message about the latest refusal of a gi_host_ function in this thread
 * (which name, which file, which entry point, and why); "" when there was
 * none. Valid until the thread's next gi_host_ call that fails. */
GI_HOST_API const char *gi_host_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
