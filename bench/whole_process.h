// big5conv and iconv(1) run in turn as whole processes on the same file,
// each writing into a pipe that a thread of the benchmark drains, as the
// next command of a user's pipeline would: start-up, reading, converting
// and writing all counted.
#ifndef BENCH_WHOLE_PROCESS_H
#define BENCH_WHOLE_PROCESS_H

#include <sched.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct process_case {
    std::string what;                 // the conversion, for the table
    std::vector<std::string> ours;    // big5conv and its options, the file left out
    std::vector<std::string> theirs;  // iconv(1) and its options
    std::string input;                // the file's bytes
    std::string output;               // what big5conv must write
};

struct process_row {
    std::string what;
    size_t in_bytes = 0;
    std::vector<double> ours_ns, theirs_ns;  // each run, from the start to the child reaped
};

// Each case's file in the temporary directory; one run of each command not
// timed (big5conv's output checked, iconv's exit status), then `runs` of
// each, taking turns. The children run where the calling thread may; the
// reader on reader_cpus.
std::vector<process_row> measure_whole_processes(const std::vector<process_case> &cases, int runs,
                                                 const cpu_set_t &reader_cpus);

} // namespace bench

#endif
