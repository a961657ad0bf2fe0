// How many threads -j 0 converts a file on, from the processors the process
// may run on: the conversion streams the file through memory, so threads
// pay while the memory link of their last-level cache keeps up and while
// each has a core of its own (two hyper-threads of a core share its vector
// units, which the conversion keeps busy).
#ifndef TOOLS_THREAD_COUNT_H
#define TOOLS_THREAD_COUNT_H

#include <cstdint>
#include <vector>

namespace big5conv {

// A processor the process may run on: which core it is a hardware thread
// of and which last-level cache it shares (any numbers unique per core and
// per cache).
struct processor {
    int core = 0;
    int cache = 0;
};

// The processors of this process with their cores and caches as the system
// describes them; where it does not, each processor is a core of its own,
// all behind one cache. Never empty.
std::vector<processor> allowed_processors();

// The threads for size bytes: one for every min_share bytes, at most the
// threads that the processors keep busy (threads_worth_running), at least 1.
unsigned automatic_threads(const std::vector<processor> &cpus, uint64_t size, uint64_t min_share);

// Per last-level cache, one thread per core up to 4 and half its cores
// beyond (a conversion reads and writes about as much as one core can move
// to and from memory at half the cores: more threads wait for memory and
// add the cost of interrupting every processor they run on each time
// memory is unmapped); summed over the caches.
unsigned threads_worth_running(const std::vector<processor> &cpus);

} // namespace big5conv

#endif
