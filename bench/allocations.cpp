/*
 * Tallies heap requests through one shared flag and two counters: each replaced allocator function
 * passes its size to a common hook, then calls the C library, and the functions in bench switch
 * the flag and read the totals.
 */
#include "bench/allocations.h"

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BENCH_SANITIZED 1
#endif
#endif

namespace {

// Constant-initialized, so ready for a malloc that runs before dynamic initializers.
std::atomic<bool> counting{false};
std::atomic<size_t> calls{0}, bytes{0};

// Must not allocate, or it would call itself through malloc. A sanitized build has no callers,
// hence maybe_unused.
[[maybe_unused]] void note(size_t n)
{
    if (counting.load(std::memory_order_relaxed)) {
        calls.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(n, std::memory_order_relaxed);
    }
}

} // namespace

#ifndef BENCH_SANITIZED
// The C library's allocator under the names it exports for those who
// replace malloc; free and the aligned forms stay its own.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

extern "C" void *malloc(size_t n)
{
    note(n);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t count, size_t n)
{
    note(count * n);
    return __libc_calloc(count, n);
}
extern "C" void *realloc(void *p, size_t n)
{
    // Counts the whole new size, not the growth: going from 100 to 150 bytes adds 150.
    note(n);
    return __libc_realloc(p, n);
}
#endif

namespace bench {

bool allocations_counted()
{
#ifdef BENCH_SANITIZED
    return false;
#else
    return true;
#endif
}

void start_counting()
{
    // Zeroed before the flag goes up, so no counted request is wiped.
    calls = 0;
    bytes = 0;
    counting = true;
}

allocation_tally stop_counting()
{
    counting = false;
    return {calls.load(), bytes.load()};
}

} // namespace bench
