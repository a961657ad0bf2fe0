// Allocation as shipped, or (compiled with GI_FAULT_INJECTION) with the
// countdown behind the tests' failing allocations.

#include "generic_iconv/gi_alloc.h"

#include <cstdlib>

#ifdef GI_FAULT_INJECTION

#include <atomic>

namespace {

std::atomic<unsigned long> countdown{0};

bool allocation_fails()
{
    unsigned long n = countdown.load();
    while (n != 0) {
        if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

} // namespace

extern "C" void gi_fault_fail_allocation(unsigned long nth) { countdown.store(nth); }

void *gi_malloc(size_t n) { return allocation_fails() ? nullptr : std::malloc(n); }
void *gi_calloc(size_t count, size_t n) { return allocation_fails() ? nullptr : std::calloc(count, n); }

#else

void *gi_malloc(size_t n) { return std::malloc(n); }
void *gi_calloc(size_t count, size_t n) { return std::calloc(count, n); }

#endif
