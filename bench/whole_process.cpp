#include "bench/whole_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "bench/processes.h"

namespace bench {

namespace {

// What the reader found in the pipe.
struct drained {
    size_t bytes = 0;
    bool same = true;  // as `expected`, where one was given
};

// Reads fd to its end on reader_cpus, comparing with *expected if given.
drained drain(int fd, const std::string *expected, const cpu_set_t &reader_cpus)
{
    sched_setaffinity(0, sizeof reader_cpus, &reader_cpus);
    drained d;
    std::vector<char> buf(size_t(1) << 20);
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const size_t got = static_cast<size_t>(n);
        if (expected != nullptr)
            d.same = d.same && d.bytes + got <= expected->size() &&
                     std::memcmp(buf.data(), expected->data() + d.bytes, got) == 0;
        d.bytes += got;
    }
    if (expected != nullptr) d.same = d.same && d.bytes == expected->size();
    return d;
}

// One run of argv on file, its output drained by another thread; the
// nanoseconds from its start to its exit. With `expected`, what it wrote
// must be that.
double run_once(std::vector<std::string> argv, const std::string &file, const std::string *expected,
                const cpu_set_t &reader_cpus)
{
    argv.push_back(file);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    temp_file errors;
    drained d;
    std::thread reader([&] { d = drain(out[0], expected, reader_cpus); });
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = start(argv, out[1], errors.fd());
    close(out[1]);
    std::string failure;
    try {
        expect_success(pid, argv, "see below");
    } catch (const std::exception &e) {
        failure = e.what();
    }
    const auto t1 = std::chrono::steady_clock::now();
    reader.join();
    close(out[0]);
    if (!failure.empty()) {
        lseek(errors.fd(), 0, SEEK_SET);
        throw std::runtime_error(failure + "\n" + read_all(errors.fd()));
    }
    if (!d.same)
        throw std::runtime_error(argv[0] + " wrote other bytes than the module (" + std::to_string(d.bytes) + ")");
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

} // namespace

std::vector<process_row> measure_whole_processes(const std::vector<process_case> &cases, int runs,
                                                 const cpu_set_t &reader_cpus)
{
    std::vector<process_row> rows;
    for (const process_case &c : cases) {
        temp_file file;
        write_all(file.fd(), reinterpret_cast<const unsigned char *>(c.input.data()), c.input.size());
        process_row row{c.what, c.input.size(), {}, {}};
        run_once(c.ours, file.path(), &c.output, reader_cpus);
        run_once(c.theirs, file.path(), nullptr, reader_cpus);
        // Taking turns, the first changing each run, so that a slow spell
        // of the machine falls on both.
        for (int r = 0; r < runs; ++r)
            for (int k = 0; k < 2; ++k) {
                const bool ours = (k + r) % 2 == 0;
                (ours ? row.ours_ns : row.theirs_ns)
                    .push_back(run_once(ours ? c.ours : c.theirs, file.path(), nullptr, reader_cpus));
            }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace bench
