// One large file of UCS-4 converted on several threads: the file is cut into
// chunks of whole characters, each chunk is converted as a text of its own
// by a conversion of its own, and the outputs are written in input order.
// That is the output of converting the whole file at once only when the
// conversion carries nothing from one character to the next (no hex
// restoration) and ending a text writes nothing: the caller decides.
#ifndef TOOLS_PARALLEL_H
#define TOOLS_PARALLEL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/output.h"
#include "tools/progress.h"
#include "tools/text_converter.h"

namespace big5conv {

// Smaller files are converted on one thread: there is too little to share.
constexpr uint64_t parallel_min_size = uint64_t(1) << 20;

// The size of the file open as fd if it is a regular file of at least
// parallel_min_size bytes.
std::optional<uint64_t> parallel_input_size(int fd);

// The processors this process may run on, at least 1.
unsigned available_processors();

struct parallel_plan {
    std::string from;  // code sets and behaviour flags of the conversions
    std::string to;
    int flags = 0;
    unsigned threads = 2;
};

struct parallel_result {
    counts totals;
    size_t chunks = 0;
    unsigned threads = 0;
};

// Converts the size bytes of the file fd (whose name for messages is name)
// and writes the output to out. A failure is thrown as converting the file
// on one thread would throw it, the first by input position, after out has
// been given all the output before it.
parallel_result convert_in_parallel(const parallel_plan &plan, int fd, uint64_t size, const std::string &name,
                                    output_buffer &out, progress &meter);

} // namespace big5conv

#endif
