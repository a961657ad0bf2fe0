// How many threads -j 0 converts a file on, from the processors the process
// may run on: one per core, not per hardware thread (two hyper-threads of
// a core share its vector units, which the conversion keeps busy).
#ifndef TOOLS_THREAD_COUNT_H
#define TOOLS_THREAD_COUNT_H

#include <cstdint>
#include <vector>

namespace big5conv {

// A processor the process may run on: which core it is a hardware thread
// of (any number unique per core).
struct processor {
    int core = 0;
};

// The processors of this process with their cores as the system describes
// them; where it does not, each processor is a core of its own. Never
// empty.
std::vector<processor> allowed_processors();

// The threads for size bytes: one for every min_share bytes, at most the
// threads that the processors keep busy (threads_worth_running), at least 1.
unsigned automatic_threads(const std::vector<processor> &cpus, uint64_t size, uint64_t min_share);

// One thread per core of the processors: threads pay up to the last core
// (15 cores behind one cache, 1 GiB from the page cache to /dev/null:
// UTF-8 to Big5 78 ms on 15 threads, 92 on 8; Big5 to UTF-8 41 and 52).
unsigned threads_worth_running(const std::vector<processor> &cpus);

} // namespace big5conv

#endif
