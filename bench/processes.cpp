/*
 * Wraps the system calls for temporary files, complete reads and writes, and child processes.
 * Failures are thrown as std::runtime_error, except in read_all, where a read error ends the data
 * like the end of the file. Each pid from start should go to expect_success once, which reaps the
 * child; descriptors passed to start stay the caller's to close.
 */
#include "bench/processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char **environ;

namespace bench {

namespace {

[[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what); }
[[noreturn]] void fail_errno(const std::string &what) { fail(what + ": " + std::strerror(errno)); }

} // namespace

temp_file::temp_file()
{
    const char *dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/big5bench-XXXXXX";
    // mkstemp replaces the X's in place, so path_ then holds the real name for the destructor to
    // unlink.
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) fail_errno("cannot create a file in the temporary directory");
}

temp_file::~temp_file()
{
    unlink(path_.c_str());
    close(fd_);
}

void write_all(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail_errno("cannot write the benchmark's file");
        p += w;
        n -= static_cast<size_t>(w);
    }
}

pid_t start(const std::vector<std::string> &argv, int out_fd, int err_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 1 and 2 stay open in the new program even where the originals are
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number, so this doesn't go through fail_errno.
    if (err != 0) fail(argv[0] + ": cannot run: " + std::strerror(err));
    return pid;
}

void expect_success(pid_t pid, const std::vector<std::string> &argv, const std::string &err)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail_errno("waitpid");
    // The message shows the raw wait status: on Linux, exit code 1 appears as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string cmd;
        for (const std::string &a : argv) cmd += (cmd.empty() ? "" : " ") + a;
        fail(cmd + " failed (status " + std::to_string(status) + "): " + err);
    }
}

std::string read_all(int fd)
{
    std::string s;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return s;
        s.append(buf, static_cast<size_t>(n));
    }
}

} // namespace bench
