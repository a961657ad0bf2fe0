// The countdown behind a fault-injection build's failing allocations.

#include "generic_iconv/gi_alloc.h"

#ifdef GI_FAULT_INJECTION

#include <atomic>

namespace {
std::atomic<unsigned long> countdown{0};
}

extern "C" void gi_fault_fail_allocation(unsigned long nth) { countdown.store(nth); }

bool gi_fault_allocation_fails()
{
    unsigned long n = countdown.load();
    while (n != 0) {
        if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

#endif
