// One large file of UCS-4LE, UTF-8 or Big5 converted on several threads: the
// file is cut into chunks where every reader of its code set is at the start
// of a character, each chunk is converted as a text of its own by a
// conversion of its own, read in place through a mapping of the file and
// converted in one call straight into memory of its own, and the outputs are
// written from there in input order.
// That is the output of converting the whole file at once only when the
// conversion carries nothing from one character to the next (no hex
// restoration) and ending a text writes nothing: converts_in_parts says for
// which code sets, the caller for which flags.
#ifndef TOOLS_PARALLEL_H
#define TOOLS_PARALLEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/gi_host.h"
#include "tools/chained_output.h"
#include "tools/output.h"
#include "tools/progress.h"
#include "tools/text_converter.h"

namespace big5conv {

// Smaller files are converted on one thread: there is too little to share.
#ifdef BIG5CONV_CHUNK_SIZE
constexpr uint64_t parallel_min_size = 4 * BIG5CONV_CHUNK_SIZE; // a copy for the tests
#else
constexpr uint64_t parallel_min_size = uint64_t(1) << 20;
#endif

// Whether text of `from` converted to `to` (canonical names) may be cut into
// parts converted as texts of their own, giving what the whole gives: the
// reader of `from` is known (UCS-4LE, UTF-8, Big5) and the writer of `to`
// keeps nothing from one character to the next and writes nothing at the
// end of a text (UCS-4LE, UTF-8, Big5).
bool converts_in_parts(const std::string &from, const std::string &to);
// Whether text of `code_set` (a canonical name) may be cut into parts: its
// reader is known (UCS-4LE, UTF-8, Big5).
bool reads_in_parts(const std::string &code_set);

// The part of a file that one read after another would read: from the
// file offset of fd to the end.
struct file_span {
    uint64_t start = 0;
    uint64_t size = 0;
};

// That part of the file open as fd if it is a regular file and the part has
// at least parallel_min_size bytes.
std::optional<file_span> parallel_input(int fd);

// The threads that convert size bytes for -j jobs: jobs itself, or for 0 as
// many as the size keeps busy, at most one per core of the processors
// (automatic_threads). 1: convert on this thread.
unsigned threads_for(unsigned jobs, uint64_t size);

using conversion_ptr = std::unique_ptr<gi_host_conv, void (*)(gi_host_conv *)>;

// The two halves of a chained conversion, as text_converter takes them.
struct chain_halves {
    conversion_ptr input{nullptr, gi_host_close};  // null: the C library decodes
    std::unique_ptr<chained_output> output;        // null: UCS-4LE is the output
};

// A chained conversion, whose parts are converted each by halves of their
// own (open), as text_converter converts the whole on one thread; the
// output side must encode in parts (chained_output::encodes_in_parts).
struct chain_plan {
    std::string source;   // as text_converter takes them
    std::string decoded;
    illegal_action illegal = illegal_action::fail;
    bool escape_unmappable = false;  // as text_converter::escape_unmappable
    std::function<chain_halves()> open;  // called on any thread
};

struct parallel_plan {
    std::string from;  // code sets (canonical names) and behaviour flags of the conversions
    std::string to;
    int flags = 0;
    unsigned threads = 2;
    bool stop_unmappable = false;  // as text_converter::stop_at_unmappable (flags then have NONID_DROP)
    bool drop_illegal_noted = false;  // as text_converter::drop_illegal_noted (flags then lack ILSEQ_DROP)
    // A chained conversion: `from` is the code set of the file, what it is
    // cut as; flags are not used.
    std::optional<chain_plan> chain;
};

struct parallel_result {
    counts totals;
    size_t chunks = 0;
    unsigned threads = 0;
};

// Converts the span of the file fd (whose name for messages is name) and
// writes the output to out; the file offset is left at the end, as reading
// would leave it. A failure is thrown as converting the file on one thread
// would throw it, the first by input position and with offsets from the
// start of the span, after out has been given all the output before it.
// Nothing, with nothing read or written, where the text has too few places
// to cut (Big5 without a byte below A1 for a long stretch): the caller
// converts it on one thread.
std::optional<parallel_result> convert_in_parallel(const parallel_plan &plan, int fd, file_span span,
                                                   const std::string &name, output_buffer &out, progress &meter);

} // namespace big5conv

#endif
