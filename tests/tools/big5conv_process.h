// The converter run as a real process: files in a temporary directory, a
// child process with standard input, output and error redirected, and the
// UCS-4LE bytes of code points.
#ifndef TESTS_TOOLS_BIG5CONV_PROCESS_H
#define TESTS_TOOLS_BIG5CONV_PROCESS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace big5conv_test {

namespace fs = std::filesystem;

inline const std::string data_dir = GI_TEST_DATA_DIR;

inline std::string read_file(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const fs::path &p, const std::string &content)
{
    std::ofstream(p, std::ios::binary) << content;
}

inline std::string fixture(const char *name) { return read_file(fs::path(data_dir) / name); }

// UCS-4LE bytes of code points.
inline std::string ucs4(std::initializer_list<char32_t> cps)
{
    std::string s;
    for (char32_t cp : cps)
        for (int i = 0; i < 4; ++i) s += static_cast<char>((cp >> (8 * i)) & 0xFF);
    return s;
}

inline std::string repeat(const std::string &s, size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// A temporary directory, removed with its contents at the end of the scope.
class temp_dir {
public:
    temp_dir()
    {
        std::string tmpl = (fs::temp_directory_path() / "big5conv-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~temp_dir() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }
    // The names in the directory, except those given.
    std::vector<std::string> names_except(std::initializer_list<std::string> skip) const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(path_))
            if (std::find(skip.begin(), skip.end(), e.path().filename().string()) == skip.end())
                names.push_back(e.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

// Runs program with args, standard input from the file `in` (or empty),
// standard output to `out_path` if given, and extra environment variables.
inline run_result run(const std::string &program, const std::vector<std::string> &args, const std::string &stdin_data = "",
               const std::map<std::string, std::string> &env = {}, const char *out_path = nullptr)
{
    temp_dir io;
    write_file(io / "stdin", stdin_data);
    const pid_t pid = fork();
    if (pid == 0) {
        auto redirect = [](const std::string &path, int flags, int fd) {
            int f = open(path.c_str(), flags, 0600);
            if (f < 0 || dup2(f, fd) < 0) _exit(127);
            close(f);
        };
        redirect((io / "stdin").string(), O_RDONLY, 0);
        redirect(out_path ? out_path : (io / "stdout").string(), O_WRONLY | O_CREAT | O_TRUNC, 1);
        redirect((io / "stderr").string(), O_WRONLY | O_CREAT | O_TRUNC, 2);
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    run_result r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (out_path == nullptr) r.out = read_file(io / "stdout");
    r.err = read_file(io / "stderr");
    return r;
}

// A test run with each program: the shipped one, and the copy that reads 7
// bytes at a time.
class program_test : public ::testing::TestWithParam<const char *> {
protected:
    // The input is UCS-4LE, and a character Big5 lacks becomes "?", unless
    // args say otherwise (later options win).
    run_result convert(const std::vector<std::string> &args, const std::string &stdin_data = "",
                       const std::map<std::string, std::string> &env = {})
    {
        std::vector<std::string> a{"-f", "UCS-4LE", "--unmappable=replace"};
        a.insert(a.end(), args.begin(), args.end());
        return run(GetParam(), a, stdin_data, env);
    }
    temp_dir tmp;
};

inline const auto both_programs = ::testing::Values(GI_TEST_BIG5CONV, GI_TEST_BIG5CONV_SMALL);

inline std::string program_name(const ::testing::TestParamInfo<const char *> &p)
{
    return p.index == 0 ? "Shipped" : "SmallBuffers";
}

} // namespace big5conv_test

#endif
