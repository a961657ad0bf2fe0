/*
 * Precondition checks that only a broken caller or a broken descriptor can
 * violate. They stop the process through the C library's assertion handler
 * with the expression text, in every build type: unlike assert(), they do
 * not vanish under NDEBUG.
 */
#ifndef GENERIC_ICONV_GI_ASSERT_H
#define GENERIC_ICONV_GI_ASSERT_H


#ifdef __cplusplus
extern "C"
#else
extern
#endif
    void __assert_fail(const char *assertion, const char *file, unsigned int line, const char *function)
#ifdef __cplusplus
        noexcept
#endif
        __attribute__((__noreturn__));

/* Checks cond; reports the given expression text when it fails. The text is
 * the system's own wording of the check, which need not be the C++
 * expression token for token. */
#define GI_ASSERT_TEXT(cond, text) \
    (__builtin_expect(!!(cond), 1) ? (void)0 : __assert_fail(text, __FILE__, __LINE__, __func__))

/* Checks cond and reports its own text. */
#define GI_ASSERT(cond) GI_ASSERT_TEXT(cond, #cond)

#endif
