/*
 * The test-only entry points of a link with kernels (a module, the
 * plug-in, the Python extension): the list of its kernels and a switch
 * that makes its conversions take one of them, so that tests, fuzzers and
 * benchmarks run every kernel in one process. Not for the callers of a
 * module: no header of the installed interface declares them, and a module
 * exports them beside its interface only under these test-only names.
 * Compiles as C and C++.
 */
#ifndef MODULE_ACCEL_TEST_KERNELS_H
#define MODULE_ACCEL_TEST_KERNELS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Visible to the link's version script, which exports them from a module
 * and from nothing else. */
#if defined(__GNUC__)
#define GI_TEST_ENTRY __attribute__((visibility("default")))
#else
#define GI_TEST_ENTRY
#endif

/* The name of kernel i of the link's pairs (from 0): each name once, best
 * first, then "general", the per-character path; null past the last.
 * *runs_here (where not null): 1 when this CPU runs it. */
GI_TEST_ENTRY const char *gi_test_kernel(size_t i, int *runs_here);

/* From now on every conversion of the link, in any thread, takes the kernel
 * name for each of its pairs that has one of that name ("general": none,
 * the per-character path), or, for null, the kernel the dispatcher chose.
 * 0; -1, changing nothing, for a name no pair has or one this CPU does not
 * run. */
GI_TEST_ENTRY int gi_test_use_kernel(const char *name);

/* The name of the kernel the link's first pair takes now ("general" for
 * none): its choice for the CPU, or the one gi_test_use_kernel set. */
GI_TEST_ENTRY const char *gi_test_kernel_in_use(void);

#ifdef __cplusplus
}
#endif

#endif
