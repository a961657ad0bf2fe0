// The converter's -j on a large file: big5conv run as a process on a
// UCS-4LE file in the temporary directory, for each -j, against the pack
// floor on every processor of this process.
#ifndef BENCH_JOBS_H
#define BENCH_JOBS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/texts.h"

namespace bench {

struct jobs_plan {
    std::string converter;      // the big5conv to run
    size_t file_bytes = 0;      // the size of the file, rounded down to whole copies of the tile
    int runs = 5;               // timed runs of each
    std::vector<unsigned> jobs; // the -j values; 0 is big5conv's own choice
};

struct jobs_row {
    unsigned jobs = 0;
    unsigned threads = 0; // as the converter reported them
    std::vector<double> ns; // one per timed run, the whole process
};

struct jobs_report {
    std::string file;     // where the file was (it is removed again)
    size_t bytes = 0;
    unsigned processors = 0;
    std::vector<jobs_row> rows;
    std::vector<double> pack_floor_ns; // the pack floor on every processor
};

// Writes tile repeated into a file of the temporary directory ($TMPDIR, or
// /tmp), checks that big5conv -j 0 writes tile_output as often, and times
// `big5conv -q -j N -o /dev/null FILE` for each N and the pack floor on all
// processors, taking turns; the file is removed at the end, also on a
// failure. Throws std::runtime_error when the converter fails or writes
// other bytes.
jobs_report measure_jobs(const jobs_plan &plan, const text &tile, const std::string &tile_output);

} // namespace bench

#endif
