// The command-line converter on random input: seeded random bytes (UCS-4LE
// text with every kind of bad character, or no text at all), random options,
// and copies of the converter built with different buffer sizes, run as real
// processes. Each run must end by exit, not by a signal (nor a sanitizer's
// report), with status 0, or 1 and a message; a failed run must leave its
// output file as it was (or absent) and nothing else behind; and a run that
// succeeds must give the same bytes whatever the buffer size.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/robustness/random_text.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using robust::bytes;

const char *const CONVERTERS[] = {GI_ROBUST_BIG5CONV_BUFFERS};

// A sanitizer's report exits with this status instead of 1, so that it
// cannot pass for a converter's own failure.
constexpr int SANITIZER_EXIT = 86;

struct run_result {
    bool exited = false;
    int status = -1; // exit status, or the signal
    std::string err;
};

std::string slurp(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void spit(const fs::path &p, const bytes &b)
{
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs argv with standard input from in (or /dev/null), standard output to
// out, standard error to err.
run_result run(const std::vector<std::string> &args, const fs::path &in, const fs::path &out, const fs::path &err)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        if (v.rfind("ASAN_OPTIONS=", 0) != 0 && v.rfind("UBSAN_OPTIONS=", 0) != 0) env.push_back(v);
    }
    const std::string code = std::to_string(SANITIZER_EXIT);
    env.push_back("ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:exitcode=" + code);
    env.push_back("UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=" + code);
    std::vector<char *> argv, envp;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int i = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || e < 0) _exit(127);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    run_result r;
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return r;
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : WTERMSIG(st);
    r.err = slurp(err);
    return r;
}

// Random bytes: mostly UCS-4LE texts of the robustness mix, sometimes bytes
// of no encoding at all, sometimes nothing.
bytes random_input(std::mt19937 &rng)
{
    switch (rng() % 6) {
    case 0: return {};
    case 1: {
        bytes b(rng() % 3000);
        for (unsigned char &c : b) c = static_cast<unsigned char>(rng());
        return b;
    }
    default: return robust::random_text(rng, 1 + rng() % 1500);
    }
}

// Random options among those the converter's help lists.
std::vector<std::string> random_options(std::mt19937 &rng, const std::string &help)
{
    auto has = [&help](const char *option) { return help.find(option) != std::string::npos; };
    static const char *const illegal[] = {"fail", "drop", "replace", "hex"};
    static const char *const unmappable[] = {"replace", "drop", "hex", "translit"};
    static const char *const restore[] = {"--restore-hex", "--restore-hex=illegal", "--restore-hex=unmappable"};
    std::vector<std::string> o;
    if (rng() % 2 == 0 && has("--illegal")) o.push_back(std::string("--illegal=") + illegal[rng() % 4]);
    if (rng() % 2 == 0 && has("--unmappable")) o.push_back(std::string("--unmappable=") + unmappable[rng() % 4]);
    if (rng() % 3 == 0 && has("--restore-hex")) o.push_back(restore[rng() % 3]);
    if (rng() % 4 == 0 && has("-c")) o.push_back("-c");
    if (rng() % 4 == 0 && has("--jobs")) o.push_back("-j" + std::to_string(1 + rng() % 4));
    if (rng() % 5 == 0 && has("--quiet")) o.push_back("-q");
    return o;
}

std::set<std::string> listing(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(Converter, RandomInputNeverCrashesAndNeverLeavesAPartialOutputFile)
{
    ASSERT_GE(std::size(CONVERTERS), 2u);
    const fs::path dir = fs::temp_directory_path() / ("gi-converter-random-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    const fs::path work = dir / "work";
    ASSERT_EQ(run({CONVERTERS[0], "--help"}, {}, dir / "help", dir / "stderr").status, 0);
    const std::string help = slurp(dir / "help");
    std::mt19937 rng(20261220);
    int failures = 0, successes = 0;

    for (int iteration = 0; iteration < 50; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        // One to three input files; sometimes standard input instead.
        std::vector<std::string> inputs;
        const int files = static_cast<int>(rng() % 4);
        for (int f = 0; f < files; ++f) {
            const fs::path p = work / ("in" + std::to_string(f));
            spit(p, random_input(rng));
            inputs.push_back(p.string());
        }
        fs::path stdin_file;
        if (files == 0) {
            stdin_file = dir / "stdin";
            spit(stdin_file, random_input(rng));
        }
        // The output file: absent, or with contents that a failed run must
        // leave as they are.
        const fs::path target = work / "out";
        const bool existed = rng() % 2 == 0;
        const std::string old_contents = "previous contents " + std::to_string(iteration);
        if (existed) {
            std::ofstream(target) << old_contents;
        } else {
            fs::remove(target);
        }
        const std::vector<std::string> options = random_options(rng, help);
        const std::set<std::string> before = listing(work);

        std::string first_output;
        bool have_first = false;
        for (size_t c = 0; c < std::size(CONVERTERS); ++c) {
            SCOPED_TRACE(CONVERTERS[c]);
            std::vector<std::string> args{CONVERTERS[c]};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back("-o");
            args.push_back(target.string());
            args.insert(args.end(), inputs.begin(), inputs.end());
            if (existed) std::ofstream(target) << old_contents;
            const run_result r = run(args, stdin_file, dir / "stdout", dir / "stderr");

            ASSERT_TRUE(r.exited) << "stopped by signal " << r.status << "\n" << r.err;
            ASSERT_NE(r.status, SANITIZER_EXIT) << r.err;
            ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.err;
            std::set<std::string> after = listing(work);
            if (r.status == 1) {
                ++failures;
                EXPECT_EQ(r.err.rfind("big5conv: ", 0), 0u) << "no message: " << r.err;
                EXPECT_EQ(after, before) << "files left behind";
                if (existed) {
                    EXPECT_EQ(slurp(target), old_contents) << "a failed run changed the output file";
                } else {
                    EXPECT_FALSE(fs::exists(target)) << "a failed run created the output file";
                }
                if (have_first) {
                    EXPECT_EQ(first_output, "<failed>") << "failed where another buffer size succeeded";
                }
                have_first = true; // later sizes must fail too
                first_output = "<failed>";
            } else {
                ++successes;
                after.insert("out");
                std::set<std::string> expected = before;
                expected.insert("out");
                EXPECT_EQ(after, expected) << "files left behind";
                const std::string got = slurp(target);
                if (have_first) {
                    EXPECT_EQ(got, first_output) << "output depends on the buffer size";
                }
                first_output = got;
                have_first = true;
            }
        }
        for (const std::string &p : inputs) fs::remove(p);
    }
    fs::remove_all(dir);
    // Both outcomes occurred, so both kinds of check ran.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
}

} // namespace
