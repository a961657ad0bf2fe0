// The heap allocations of a stretch of the benchmark's own thread: malloc,
// calloc and realloc are replaced in this program by ones that count while
// asked to and otherwise hand on to the C library's allocator. A build with
// a sanitizer keeps the sanitizer's allocator and counts nothing.
#ifndef BENCH_ALLOCATIONS_H
#define BENCH_ALLOCATIONS_H

#include <cstddef>
#include <optional>

namespace bench {

struct allocation_tally {
    size_t calls = 0; // allocations made
    size_t bytes = 0; // bytes asked for
};

// Whether this build counts allocations at all.
bool allocations_counted();

// Counts the allocations of every thread from here to the matching
// stop_counting(); they must not nest.
void start_counting();
allocation_tally stop_counting();

// What f allocated, or nothing in a build that cannot count.
template <class F>
std::optional<allocation_tally> allocations_of(F &&f)
{
    if (!allocations_counted()) {
        f();
        return std::nullopt;
    }
    start_counting();
    try {
        f();
    } catch (...) {
        stop_counting();
        throw;
    }
    return stop_counting();
}

} // namespace bench

#endif
