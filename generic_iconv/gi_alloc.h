/*
 * Allocation for the engine and encodings. In a fault-injection build a test
 * can make a chosen allocation fail, to prove that every failure gives its
 * documented error and releases everything; other builds call the C library
 * directly.
 */
#ifndef GENERIC_ICONV_GI_ALLOC_H
#define GENERIC_ICONV_GI_ALLOC_H

#include <cstdlib>

#include "generic_iconv/generic_iconv.h"

#ifdef GI_FAULT_INJECTION
extern "C" {
/* The nth allocation from now fails (1: the next one); 0 switches failures
 * off. Exported only by fault-injection builds. */
GI_EXPORT void gi_fault_fail_allocation(unsigned long nth);
}
bool gi_fault_allocation_fails();
inline void *gi_malloc(size_t n) { return gi_fault_allocation_fails() ? nullptr : std::malloc(n); }
inline void *gi_calloc(size_t count, size_t n) { return gi_fault_allocation_fails() ? nullptr : std::calloc(count, n); }
#else
inline void *gi_malloc(size_t n) { return std::malloc(n); }
inline void *gi_calloc(size_t count, size_t n) { return std::calloc(count, n); }
#endif

#endif
