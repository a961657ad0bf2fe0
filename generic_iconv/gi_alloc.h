/*
 * Allocation for the engine and encodings. A copy of a module built for fault
 * injection lets a test make a chosen allocation fail, to prove that every
 * failure gives its documented error and releases everything; other copies
 * call the C library directly. Which of the two a copy has is decided when it
 * is linked, so that everything that allocates is compiled once.
 */
#ifndef GENERIC_ICONV_GI_ALLOC_H
#define GENERIC_ICONV_GI_ALLOC_H

#include <cstddef>

#include "generic_iconv/generic_iconv.h"

extern "C" {
/* The nth allocation from now fails (1: the next one); 0 switches failures
 * off. Defined and exported only by the fault-injection copies. */
GI_EXPORT void gi_fault_fail_allocation(unsigned long nth);
}

/* malloc and calloc, or null when a fault-injection copy was told to fail. */
void *gi_malloc(size_t n);
void *gi_calloc(size_t count, size_t n);

#endif
