/*
 * Builds one large file from repeated copies of a tile, runs a converter on it as a child process
 * for each -j value, and times those runs beside an in-process pack floor over the same bytes.
 * measure_jobs drives the order: each -j value first has its output compared with the expected
 * bytes, and only when all pass does timing begin, so a wrong converter throws before a number is
 * taken. The temporary file's one descriptor serves both to write the copies and to map them as
 * the floor's input.
 */
#include "bench/jobs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "bench/floors.h"
#include "bench/processes.h"

namespace bench {

namespace {

[[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what); }
// Reads errno, so it has to be called directly after the call that failed.
[[noreturn]] void fail_errno(const std::string &what) { fail(what + ": " + std::strerror(errno)); }

unsigned processors()
{
    cpu_set_t set;
    // The affinity mask counts the processors this process may run on: pinned to 4 of 16, it gives
    // 4. The fallback may report 0 for unknown, hence its own lower bound of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A read-only view of a file or a buffer of fresh memory, unmapped with the
// object.
class mapping {
public:
    mapping(size_t len, int fd) : len_(len)
    {
        // A negative fd selects private zeroed memory, any other a view of the file. MAP_POPULATE
        // faults the pages in here, so that the timed loops don't pay for it.
        void *p = fd >= 0 ? mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0)
                          : mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        // Throwing from the constructor means the destructor doesn't run, so munmap never sees
        // MAP_FAILED.
        if (p == MAP_FAILED) fail_errno("cannot map memory for the floor");
        p_ = static_cast<unsigned char *>(p);
    }
    mapping(const mapping &) = delete;
    mapping &operator=(const mapping &) = delete;
    ~mapping() { munmap(p_, len_); }
    unsigned char *data() const { return p_; }

private:
    unsigned char *p_ = nullptr;
    size_t len_;
};

std::vector<std::string> command(const jobs_plan &plan, unsigned jobs, const std::string &file, bool check)
{
    // Without -o the converted bytes arrive on standard output, where check_output has its pipe;
    // --verbose is there for the thread count that it parses from the messages.
    if (check) return {plan.converter, "-f", "UCS-4LE", "--verbose", "-j", std::to_string(jobs), file};
    return {plan.converter, "-f", "UCS-4LE", "-q", "-j", std::to_string(jobs), "-o", "/dev/null", file};
}

// Runs -j jobs once with the output into a pipe, compares it with copies
// of tile_output, and returns the threads that the converter reported.
unsigned check_output(const jobs_plan &plan, unsigned jobs, const std::string &file, size_t copies,
                      const std::string &tile_output)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fail_errno("pipe");
    const std::vector<std::string> argv = command(plan, jobs, file, true);
    const pid_t pid = start(argv, out[1], err[1]);
    // The parent has to give up its write ends, or the reads below would never see the end of the
    // pipes.
    close(out[1]);
    close(err[1]);
    std::vector<char> buf(size_t(1) << 20);
    size_t at = 0; // position in the expected output
    const size_t total = copies * tile_output.size();
    bool same = true;
    for (;;) {
        const ssize_t n = read(out[0], buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // After a mismatch the comparing stops but the reading goes on, so the converter can
        // finish writing and its exit status can still be collected.
        for (size_t k = 0; k < static_cast<size_t>(n) && same;) {
            // Output longer than expected ends up here. The test also comes before the modulo, so
            // an empty tile_output, with total 0, is never a divisor.
            if (at >= total) {
                same = false;
                break;
            }
            // Compares up to the next tile boundary at most. With a 1000-byte tile, at 2900 and
            // 300 bytes read, the first step compares 100 bytes from offset 900, the second 200
            // from offset 0.
            const size_t in_tile = at % tile_output.size();
            const size_t len = std::min(static_cast<size_t>(n) - k, tile_output.size() - in_tile);
            same = std::memcmp(buf.data() + k, tile_output.data() + in_tile, len) == 0;
            k += len;
            at += len;
        }
    }
    close(out[0]);
    const std::string messages = read_all(err[0]);
    close(err[0]);
    // Checked before the comparison's result, so that a converter that failed is reported with its
    // own messages and not as wrong bytes.
    expect_success(pid, argv, messages);
    if (!same || at != total)
        fail(plan.converter + " -j " + std::to_string(jobs) + " wrote other bytes than the module (" +
             std::to_string(at) + " bytes checked of " + std::to_string(total) + ")");
    const size_t on = messages.find(" on ");
    const size_t threads = messages.find(" thread", on == std::string::npos ? 0 : on);
    if (on == std::string::npos || threads == std::string::npos) return 1;
    // Skips the four characters of " on "; strtoul then stops at the first non-digit, so " on 8
    // threads" gives 8. Messages without that wording count as one thread above.
    return static_cast<unsigned>(std::strtoul(messages.c_str() + on + 4, nullptr, 10));
}

// The time spans process creation to the collected exit. The arguments are built before the clock
// starts, and a failed run throws instead of giving a sample.
double time_converter(const jobs_plan &plan, unsigned jobs, const std::string &file, int null_fd)
{
    const std::vector<std::string> argv = command(plan, jobs, file, false);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = start(argv, null_fd, null_fd);
    expect_success(pid, argv, "(its messages went to /dev/null)");
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// The pack floor over in on every processor, each thread a slice; the
// threads are started before the clock is and wait for it.
double time_pack_floor(const unsigned char *in, size_t bytes, unsigned char *out, unsigned threads)
{
    const size_t chars = bytes / 4;
    std::atomic<bool> go{false};
    std::vector<std::thread> ts;
    for (unsigned t = 0; t < threads; ++t)
        ts.emplace_back([&, t] {
            // Each slice ends where the next begins, so rounding leaves no gap: 10 characters on 4
            // threads split at 0, 2, 5, 7 and 10. A character takes 4 bytes of input and 2 of
            // output.
            const size_t from = chars * t / threads, to = chars * (t + 1) / threads;
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            pack_floor(in + 4 * from, to - from, out + 2 * from);
        });
    const auto t0 = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread &t : ts) t.join();
    const auto t1 = std::chrono::steady_clock::now();
    // Tells the compiler that the output may be read here, so it can't drop the writes as unused.
    asm volatile("" : : "r"(out) : "memory");
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

} // namespace

jobs_report measure_jobs(const jobs_plan &plan, const text &tile, const std::string &tile_output)
{
    // Rounds down but keeps at least one copy: with a 300-byte tile, 1000 bytes give 3 copies and
    // 100 bytes give 1. The tile must not be empty, as its size is the divisor.
    const size_t copies = std::max<size_t>(1, plan.file_bytes / tile.ucs4le.size());
    jobs_report report;
    report.bytes = copies * tile.ucs4le.size();
    report.processors = processors();
    temp_file file;
    report.file = file.path();
    for (size_t i = 0; i < copies; ++i) write_all(file.fd(), tile.ucs4le.data(), tile.ucs4le.size());

    for (unsigned j : plan.jobs) report.rows.push_back({j, check_output(plan, j, file.path(), copies, tile_output), {}});

    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) fail_errno("/dev/null");
    {
        const mapping in(report.bytes, file.fd());
        const mapping out(report.bytes / 2, -1);
        time_pack_floor(in.data(), report.bytes, out.data(), report.processors); // warm-up
        for (int r = 0; r < plan.runs; ++r) {
            // Taking turns, one further each run, so that a slow spell of
            // the machine falls on all of them.
            const size_t n = report.rows.size() + 1;
            for (size_t k = 0; k < n; ++k) {
                // Index rows.size() stands for the floor. With two rows, n is 3 and the runs go 0
                // 1 2, then 1 2 0, then 2 0 1.
                const size_t which = (k + static_cast<size_t>(r)) % n;
                if (which == report.rows.size())
                    report.pack_floor_ns.push_back(
                        time_pack_floor(in.data(), report.bytes, out.data(), report.processors));
                else
                    report.rows[which].ns.push_back(
                        time_converter(plan, report.rows[which].jobs, file.path(), null_fd));
            }
        }
    }
    close(null_fd);
    return report;
}

} // namespace bench
