// Running the converter as root and as a normal user: copies of the
// programs in a directory that anyone may read, the user the process
// becomes (nobody, through setpriv, when the tests run as root; the user
// itself otherwise), and a child process with chosen standard files,
// limits and ignored signals.
#ifndef TESTS_TOOLS_IDENTITIES_H
#define TESTS_TOOLS_IDENTITIES_H

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

namespace big5conv_test {

// A directory under /tmp that every user may read, removed with its
// contents (write permission restored first) at the end of the scope.
class shared_dir {
public:
    shared_dir(const char *prefix)
    {
        std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        fs::permissions(path_, fs::perms(0755));
    }
    shared_dir(const shared_dir &) = delete;
    shared_dir &operator=(const shared_dir &) = delete;
    ~shared_dir()
    {
        std::error_code ec;
        for (auto i = fs::recursive_directory_iterator(path_, ec); !ec && i != fs::recursive_directory_iterator();
             i.increment(ec))
            if (i->is_directory(ec) && !i->is_symlink(ec)) fs::permissions(i->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

// The converters, the host library and the module, copied where a user
// without access to the build tree can run them; made once.
struct staged_programs {
    std::string shipped, named_temporary, library_dir, module_dir;
};

inline const staged_programs &staged()
{
    static shared_dir dir("big5conv-programs");
    static const staged_programs programs = [] {
        auto copy = [](const fs::path &from, const fs::path &to) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            fs::permissions(to, fs::perms(0755));
        };
        fs::create_directory(dir / "modules");
        fs::permissions(dir / "modules", fs::perms(0755));
        copy(GI_TEST_BIG5CONV, dir / "big5conv");
        copy(GI_TEST_BIG5CONV_NAMED, dir / "big5conv-named");
        copy(GI_TEST_HOST_LIBRARY, dir / GI_TEST_HOST_LIBRARY_SONAME);
        copy(GI_TEST_MODULE, dir / "modules" / fs::path(GI_TEST_MODULE).filename());
        return staged_programs{(dir / "big5conv").string(), (dir / "big5conv-named").string(), dir.path().string(),
                               (dir / "modules").string()};
    }();
    return programs;
}

// Who runs the converter.
struct identity {
    const char *name;
    uid_t uid;
    gid_t gid;
    // Empty: this process's own user; else the command that becomes the user.
    std::vector<std::string> become;
};

inline std::optional<std::string> find_program(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// Root, or why the tests cannot run as root.
inline std::optional<identity> root_identity(std::string &why)
{
    if (geteuid() != 0) {
        why = "the tests do not run as root";
        return std::nullopt;
    }
    return identity{"root", 0, 0, {}};
}

// A normal user: this process's own if it is not root, else nobody through
// setpriv.
inline std::optional<identity> user_identity(std::string &why)
{
    if (geteuid() != 0) return identity{"user", geteuid(), getegid(), {}};
    const std::optional<std::string> setpriv = find_program("setpriv");
    const passwd *nobody = getpwnam("nobody");
    if (!setpriv || nobody == nullptr) {
        why = "setpriv or the user nobody is not available";
        return std::nullopt;
    }
    const gid_t gid = nobody->pw_gid;
    return identity{"user", nobody->pw_uid, gid,
                    {*setpriv, "--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(gid),
                     "--clear-groups"}};
}

// A child process: its program and arguments, standard files and setting.
struct child_setup {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    int stdin_fd = -1;            // else /dev/null
    std::string stdout_path;      // opened for writing (truncated); else /dev/null
    std::string stderr_path;      // created; else /dev/null
    rlim_t file_size_limit = RLIM_INFINITY;
    std::vector<int> ignored_signals;
};

inline pid_t start(const child_setup &c)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Signals as a new process has them, but for those to ignore.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    auto redirect = [](const std::string &path, int flags, int fd) {
        const int f = open(path.empty() ? "/dev/null" : path.c_str(), flags, 0644);
        if (f < 0 || dup2(f, fd) < 0) _exit(127);
        if (f != fd) close(f);
    };
    if (c.stdin_fd >= 0) {
        if (dup2(c.stdin_fd, 0) < 0) _exit(127);
    } else {
        redirect("", O_RDONLY, 0);
    }
    redirect(c.stdout_path, O_WRONLY | O_TRUNC, 1);
    redirect(c.stderr_path, O_WRONLY | O_CREAT | O_TRUNC, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (const auto &[k, v] : c.env) setenv(k.c_str(), v.c_str(), 1);
    if (c.file_size_limit != RLIM_INFINITY) {
        const rlimit lim{c.file_size_limit, c.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
    }
    for (int sig : c.ignored_signals) signal(sig, SIG_IGN);
    std::vector<char *> argv;
    for (const std::string &a : c.argv) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The exit status, or 128 plus the signal that ended the process.
inline int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The converter (the staged copy, or the one that makes named temporary
// files) run by `who` with `args`, its temporary files in `tmpdir`.
inline child_setup converter_run(const identity &who, bool named_temporary, const std::vector<std::string> &args,
                                 const fs::path &tmpdir)
{
    child_setup run;
    run.argv = who.become;
    run.argv.push_back(named_temporary ? staged().named_temporary : staged().shipped);
    run.argv.insert(run.argv.end(), {"-f", "UCS-4LE"}); // the inputs of these tests
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = {{"LD_LIBRARY_PATH", staged().library_dir},
               {"GI_HOST_MODULE_DIR", staged().module_dir},
               {"TMPDIR", tmpdir.string()}};
    return run;
}

// Tests run with each program (shipped, or making named temporary files)
// as root and as a normal user; skipped where the tests cannot become one.
using run_as = std::tuple<bool /* named temporary files */, bool /* as root */>;

inline std::string run_as_name(const ::testing::TestParamInfo<run_as> &p)
{
    return std::string(std::get<0>(p.param) ? "NamedTemporary" : "Shipped") + "_" +
           (std::get<1>(p.param) ? "Root" : "User");
}

class identity_test : public ::testing::TestWithParam<run_as> {
protected:
    void SetUp() override
    {
        std::string why;
        who_ = std::get<1>(GetParam()) ? root_identity(why) : user_identity(why);
        if (!who_) GTEST_SKIP() << why;
        named_ = std::get<0>(GetParam());
    }
    child_setup converter(const std::vector<std::string> &args, const fs::path &tmpdir) const
    {
        return converter_run(*who_, named_, args, tmpdir);
    }

    std::optional<identity> who_;
    bool named_ = false;
};

inline const auto each_program_and_identity = ::testing::Combine(::testing::Bool(), ::testing::Bool());

} // namespace big5conv_test

#endif
