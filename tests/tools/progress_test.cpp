// Progress on standard error: shown for a long conversion when standard
// error is a terminal (a pseudo-terminal here), never otherwise, never with
// --quiet, and never over output written to the same terminal.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace big5conv_test;

namespace {

// Longer than the converter waits before it shows anything.
constexpr std::chrono::milliseconds pause{900};

struct terminal_run {
    int status = -1;
    std::string terminal;  // what appeared on the terminal
    std::string out;       // standard output, when it went to a file
    std::string err;       // standard error, when it went to a file
};

// Runs the converter on UCS-4LE with standard input from a pipe that gets
// the first half of input, then after a pause the rest, so that the run is
// long.
terminal_run run_slowly(std::vector<std::string> args, const std::string &input, bool stderr_terminal,
                        bool stdout_terminal)
{
    temp_dir io;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    int feed[2];
    if (pipe(feed) != 0) throw std::runtime_error("pipe failed");
    const std::string program = GI_TEST_BIG5CONV;
    const pid_t pid = fork();
    if (pid == 0) {
        auto to_file = [](const std::string &path, int fd) {
            int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (f < 0 || dup2(f, fd) < 0) _exit(127);
            close(f);
        };
        dup2(feed[0], 0);
        if (stdout_terminal)
            dup2(slave, 1);
        else
            to_file((io / "stdout").string(), 1);
        if (stderr_terminal)
            dup2(slave, 2);
        else
            to_file((io / "stderr").string(), 2);
        close(feed[0]);
        close(feed[1]);
        close(slave);
        close(master);
        args.insert(args.begin(), {"-f", "UCS-4LE"});
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(feed[0]);
    close(slave);
    const size_t half = input.size() / 2;
    if (write(feed[1], input.data(), half) != static_cast<ssize_t>(half)) throw std::runtime_error("write failed");
    std::this_thread::sleep_for(pause);
    if (write(feed[1], input.data() + half, input.size() - half) != static_cast<ssize_t>(input.size() - half))
        throw std::runtime_error("write failed");
    close(feed[1]);

    terminal_run r;
    // Until the converter has closed the terminal (reads fail then).
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        r.terminal.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!stdout_terminal) r.out = read_file(io / "stdout");
    if (!stderr_terminal) r.err = read_file(io / "stderr");
    return r;
}

} // namespace

TEST(Progress, ShownOnlyOnATerminalThatHasNoOutput)
{
    const std::string input = repeat(fixture("zh-TW.ucs4le"), 64);  // 8 KiB
    const std::string big5 = repeat(fixture("zh-TW.big5"), 64);
    struct progress_case {
        const char *what;
        std::vector<std::string> args;
        bool stderr_terminal;
        bool stdout_terminal;
        bool shown;
    };
    const progress_case cases[] = {
        {"standard error a terminal", {}, true, false, true},
        {"--quiet", {"--quiet"}, true, false, false},
        {"-q", {"-q"}, true, false, false},
        {"standard error a file", {}, false, false, false},
        {"the output on the same terminal", {}, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        terminal_run r = run_slowly(c.args, input, c.stderr_terminal, c.stdout_terminal);
        EXPECT_EQ(r.status, 0) << r.terminal << r.err;
        EXPECT_EQ(r.err, "");
        if (!c.stdout_terminal) {
            EXPECT_TRUE(r.out == big5);
        }
        const size_t line = r.terminal.find("\rbig5conv: ");
        EXPECT_EQ(line != std::string::npos, c.shown) << r.terminal;
        if (!c.shown) continue;
        // The size of a pipe is not known: no share done and no time left.
        EXPECT_NE(r.terminal.find("KiB/s", line), std::string::npos) << r.terminal;
        EXPECT_EQ(r.terminal.find(" left"), std::string::npos) << r.terminal;
        // Cleared at the end: spaces over the line, and the cursor back.
        const size_t width = r.terminal.find_first_of("\r\n", line + 1) - line - 1;
        EXPECT_EQ(r.terminal.substr(r.terminal.size() - width - 2), "\r" + std::string(width, ' ') + "\r");
    }
}

// A summary asked for comes after the progress line has gone.
TEST(Progress, ClearedBeforeTheSummary)
{
    terminal_run r = run_slowly({"--verbose"}, repeat(fixture("zh-TW.ucs4le"), 64), true, false);
    EXPECT_EQ(r.status, 0) << r.terminal;
    const std::string summary = "big5conv: 2048 characters read, 3264 bytes written, 0 characters converted "
                                "non-identically\r\n";
    ASSERT_GE(r.terminal.size(), summary.size() + 2);
    EXPECT_EQ(r.terminal.substr(r.terminal.size() - summary.size() - 1), "\r" + summary) << r.terminal;
    EXPECT_NE(r.terminal.find("KiB/s"), std::string::npos) << r.terminal;
}
