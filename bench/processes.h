// What the benchmark needs to run programs as whole processes: a file of
// the temporary directory, a child with its output and errors redirected,
// and its exit checked.
#ifndef BENCH_PROCESSES_H
#define BENCH_PROCESSES_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// A file of the temporary directory ($TMPDIR, or /tmp), removed with the
// object.
class temp_file {
public:
    temp_file();
    temp_file(const temp_file &) = delete;
    temp_file &operator=(const temp_file &) = delete;
    ~temp_file();
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Writes n bytes at p to fd; throws where it cannot.
void write_all(int fd, const unsigned char *p, size_t n);

// Runs argv (argv[0] a path, or a name looked up in PATH) with standard
// output to out_fd and standard error to err_fd; returns the child's pid.
pid_t start(const std::vector<std::string> &argv, int out_fd, int err_fd);

// Waits for the child; throws, with err (what it printed) in the message,
// unless it exited with status 0.
void expect_success(pid_t pid, const std::vector<std::string> &argv, const std::string &err);

// All that fd gives until its end.
std::string read_all(int fd);

} // namespace bench

#endif
