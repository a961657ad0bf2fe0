// What -o does with each kind of file it may name, as root and as a normal
// user, with the shipped converter and with a copy that makes its temporary
// files as on a file system without unnamed files: what the target holds
// afterwards, whether it is the same file or a new one, its owner and
// permissions, and that nothing else is left in any directory.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"
#include "tests/tools/identities.h"

using namespace big5conv_test;

namespace {

mode_t umask_now()
{
    const mode_t m = umask(0);
    umask(m);
    return m;
}

struct stat status_of(const fs::path &p)
{
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) st.st_ino = 0;
    return st;
}

// The directories of one run: w (the runner's), ro (one it cannot write,
// unless it is root), tmp (its TMPDIR), and the input.
class target_fixture {
public:
    explicit target_fixture(const identity &who) : who_(who), base_("big5conv-output")
    {
        write_file(base_ / "in", fixture("zh-TW.ucs4le"));
        fs::permissions(base_ / "in", fs::perms(0644));
        for (const char *d : {"w", "ro", "tmp"}) fs::create_directory(base_ / d);
        own(base_ / "w", 0755);
        own(base_ / "tmp", 0700);
        fs::permissions(base_ / "ro", fs::perms(0755));
        for (const char *f : {"stdout", "stderr"}) write_file(base_ / f, "");
        if (geteuid() == 0) other_ = who.uid == 0 ? user_of("nobody") : std::pair<uid_t, gid_t>{0, 0};
    }
    ~target_fixture()
    {
        for (int fd : open_fds_) close(fd);
    }

    fs::path operator/(const std::string &name) const { return base_ / name; }
    const identity &who() const { return who_; }
    // Another user than the runner, if the tests can make files for one.
    const std::optional<std::pair<uid_t, gid_t>> &other() const { return other_; }

    // A file with content, mode and owner (the runner's by default).
    void put(const fs::path &p, const std::string &content, mode_t mode, std::optional<std::pair<uid_t, gid_t>> owner = {})
    {
        write_file(p, content);
        own(p, mode, owner);
    }
    // Owner first: changing the owner clears set-user-ID.
    void own(const fs::path &p, mode_t mode, std::optional<std::pair<uid_t, gid_t>> owner = {})
    {
        const auto [uid, gid] = owner.value_or(std::pair<uid_t, gid_t>{who_.uid, who_.gid});
        if (geteuid() == 0) {
            EXPECT_EQ(lchown(p.c_str(), uid, gid), 0) << p;
        }
        if (!fs::is_symlink(p)) {
            EXPECT_EQ(chmod(p.c_str(), mode), 0) << p;
        }
    }
    void link(const std::string &target, const fs::path &p)
    {
        fs::create_symlink(target, p);
        own(p, 0);
    }
    void keep_open(int fd) { open_fds_.push_back(fd); }
    // The fixture is complete: ro becomes unwritable.
    void seal() { fs::permissions(base_ / "ro", fs::perms(0555)); }

    // Every name below the directories the converter may write in, but for
    // the file ThreadSanitizer's runtime keeps in TMPDIR (tsan.rodata.PID),
    // which a killed process leaves there whatever the converter does.
    std::set<std::string> names() const
    {
        std::set<std::string> all;
        for (const char *d : {"w", "ro", "tmp"})
            for (const auto &e : fs::recursive_directory_iterator(base_ / d))
                if (e.path().filename().string().rfind("tsan.", 0) != 0)
                    all.insert(e.path().lexically_relative(base_.path()).string());
        return all;
    }

private:
    static std::pair<uid_t, gid_t> user_of(const char *name)
    {
        const passwd *p = getpwnam(name);
        return p ? std::pair<uid_t, gid_t>{p->pw_uid, p->pw_gid} : std::pair<uid_t, gid_t>{65534, 65534};
    }

    identity who_;
    shared_dir base_;
    std::optional<std::pair<uid_t, gid_t>> other_;
    std::vector<int> open_fds_;
};

// What the run did with the target.
enum class outcome {
    replaced,  // a new file has the name: the text, the old owner and permissions
    in_place,  // the same file holds the text
    created,   // a new file, the runner's, with the usual permissions
    streamed,  // the text went to a file that is not a regular file
    fails,     // exit status 1 with a message; a regular file is left as it was
};

struct expected {
    outcome what;
    std::string error = "";  // after "big5conv: <target>: "
};

// A target made for one run.
struct target {
    std::string arg;                   // what -o names
    fs::path file = {};                // the regular file that is to hold the text
    std::string stdout_path = {};      // the converter's standard output, if not the fixture's
    std::vector<std::string> adds = {}; // names the run adds, below the fixture
    mode_t mode = 0;                   // the file's permissions afterwards
    std::optional<std::pair<uid_t, gid_t>> owner = {}; // the file's owner afterwards (the runner's by default)
    std::function<void()> check = {};  // what else must hold afterwards
    std::string skip = {};             // why the target cannot be made here
};

struct target_case {
    const char *what;
    std::function<target(target_fixture &)> make;
    expected as_root, as_user;
};

const std::string big5 = fixture("zh-TW.big5");
const std::string old_text = "old contents\n";
const std::string long_name(245, 'n');

void expect_character_device(const char *path, unsigned major_no, unsigned minor_no)
{
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << path << " is no longer a character device";
    EXPECT_EQ(major(st.st_rdev), major_no);
    EXPECT_EQ(minor(st.st_rdev), minor_no);
}

void expect_link(const fs::path &p, const std::string &to)
{
    ASSERT_TRUE(fs::is_symlink(p)) << p << " is no longer a symbolic link";
    EXPECT_EQ(fs::read_symlink(p).string(), to);
}

const target_case target_cases[] = {
    {"a new file",
     [](target_fixture &f) {
         return target{(f / "w/new").string(), f / "w/new", {}, {"w/new"}, 0666 & ~umask_now()};
     },
     {outcome::created}, {outcome::created}},
    {"a regular file",
     [](target_fixture &f) {
         f.put(f / "w/file", old_text, 0640);
         return target{(f / "w/file").string(), f / "w/file", {}, {}, 0640};
     },
     {outcome::replaced}, {outcome::replaced}},
    {"a chain of symbolic links, kept",
     [](target_fixture &f) {
         fs::create_directory(f / "w/sub");
         f.own(f / "w/sub", 0755);
         f.put(f / "w/sub/file", old_text, 0600);
         f.link("second", f / "w/first");
         f.link((f / "w/sub/file").string(), f / "w/second");
         const fs::path sub = f / "w/sub/file";
         return target{(f / "w/first").string(), sub, {}, {}, 0600, {}, [&f, sub] {
                           expect_link(f / "w/first", "second");
                           expect_link(f / "w/second", sub.string());
                       }};
     },
     {outcome::replaced}, {outcome::replaced}},
    {"a symbolic link to a file not there yet",
     [](target_fixture &f) {
         f.link("made", f / "w/dangling");
         return target{(f / "w/dangling").string(), f / "w/made", {}, {"w/made"}, 0666 & ~umask_now(), {},
                       [&f] { expect_link(f / "w/dangling", "made"); }};
     },
     {outcome::created}, {outcome::created}},
    {"a FIFO",
     [](target_fixture &f) {
         const fs::path fifo = f / "w/fifo";
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         f.own(fifo, 0600);
         const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
         f.keep_open(reader);
         return target{fifo.string(), {}, {}, {}, 0, {}, [fifo, reader] {
                           std::string got;
                           char buf[4096];
                           for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
                           EXPECT_EQ(got, big5);
                           EXPECT_TRUE(fs::is_fifo(fifo));
                       }};
     },
     {outcome::streamed}, {outcome::streamed}},
    {"/dev/null",
     [](target_fixture &) { return target{"/dev/null", {}, {}, {}, 0, {}, [] { expect_character_device("/dev/null", 1, 3); }}; },
     {outcome::streamed}, {outcome::streamed}},
    {"a symbolic link to /dev/null",
     [](target_fixture &f) {
         f.link("/dev/null", f / "w/null");
         return target{(f / "w/null").string(), {}, {}, {}, 0, {}, [&f] {
                           expect_link(f / "w/null", "/dev/null");
                           expect_character_device("/dev/null", 1, 3);
                       }};
     },
     {outcome::streamed}, {outcome::streamed}},
    {"/dev/full",
     [](target_fixture &) { return target{"/dev/full", {}, {}, {}, 0, {}, [] { expect_character_device("/dev/full", 1, 7); }}; },
     {outcome::fails, "write error: No space left on device"}, {outcome::fails, "write error: No space left on device"}},
    {"/dev/stdout, a file of the runner's",
     [](target_fixture &f) {
         f.put(f / "w/stdout", "", 0644);
         const fs::path out = f / "w/stdout";
         const ino_t ino = status_of(out).st_ino;
         return target{"/dev/stdout", {}, out.string(), {}, 0, {}, [out, ino] {
                           EXPECT_EQ(read_file(out), big5);
                           EXPECT_EQ(status_of(out).st_ino, ino) << "standard output's file was replaced";
                       }};
     },
     {outcome::streamed}, {outcome::streamed}},
    {"a regular file open in another process, named through /proc",
     [](target_fixture &f) {
         if (geteuid() != 0) return target{"", {}, {}, {}, 0, {}, {}, "the runner is the test's own user"};
         f.put(f / "w/held", old_text, 0644);
         const int fd = open((f / "w/held").c_str(), O_RDONLY);
         f.keep_open(fd);
         return target{"/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd), f / "w/held", {}, {}, 0644};
     },
     // Only root may reach another user's open files.
     {outcome::in_place}, {outcome::fails, "cannot open for writing: Permission denied"}},
    {"a read-only file",
     [](target_fixture &f) {
         f.put(f / "w/read-only", old_text, 0444);
         return target{(f / "w/read-only").string(), f / "w/read-only", {}, {}, 0444};
     },
     // As opening it for writing would: root may, the owner may not.
     {outcome::replaced}, {outcome::fails, "cannot open for writing: Permission denied"}},
    {"a set-user-ID file (another user's, for root)",
     [](target_fixture &f) {
         const auto owner = f.who().uid == 0 ? f.other() : std::nullopt;
         f.put(f / "w/setuid", old_text, 06755, owner);
         return target{(f / "w/setuid").string(), f / "w/setuid", {}, {}, 0755, owner};
     },
     {outcome::replaced}, {outcome::replaced}},
    {"a file with another hard link",
     [](target_fixture &f) {
         f.put(f / "w/linked", old_text, 0640);
         fs::create_hard_link(f / "w/linked", f / "w/other-name");
         return target{(f / "w/linked").string(), f / "w/linked", {}, {}, 0640, {}, [&f] {
                           EXPECT_EQ(read_file(f / "w/other-name"), big5);
                           EXPECT_EQ(fs::hard_link_count(f / "w/linked"), 2u);
                       }};
     },
     {outcome::in_place}, {outcome::in_place}},
    {"a set-user-ID file with another hard link",
     [](target_fixture &f) {
         const auto owner = f.who().uid == 0 ? f.other() : std::nullopt;
         f.put(f / "w/linked-setuid", old_text, 04755, owner);
         fs::create_hard_link(f / "w/linked-setuid", f / "w/other-setuid");
         return target{(f / "w/linked-setuid").string(), f / "w/linked-setuid", {}, {}, 0755, owner};
     },
     {outcome::in_place}, {outcome::in_place}},
    {"a file in a directory the runner cannot write",
     [](target_fixture &f) {
         f.put(f / "ro/file", old_text, 0644);
         return target{(f / "ro/file").string(), f / "ro/file", {}, {}, 0644};
     },
     // Root can write any directory.
     {outcome::replaced}, {outcome::in_place}},
    {"a new file in a directory the runner cannot write",
     [](target_fixture &f) {
         return target{(f / "ro/new").string(), f / "ro/new", {}, {"ro/new"}, 0666 & ~umask_now()};
     },
     {outcome::created}, {outcome::fails, "cannot create: Permission denied"}},
    {"another user's file that the runner may write",
     [](target_fixture &f) {
         if (!f.other()) return target{"", {}, {}, {}, 0, {}, {}, "files of another user need root"};
         f.put(f / "w/others", old_text, 0666, f.other());
         return target{(f / "w/others").string(), f / "w/others", {}, {}, 0666, f.other()};
     },
     // Only root can give a new file another user's owner.
     {outcome::replaced}, {outcome::in_place}},
    {"a link of a third user in a sticky directory that anyone may write",
     [](target_fixture &f) {
         if (geteuid() != 0) return target{"", {}, {}, {}, 0, {}, {}, "links of another user need root"};
         // As in /tmp: whoever made the link could lead the converter to a
         // file of the runner's that it did not name.
         fs::create_directory(f / "w/sticky");
         EXPECT_EQ(chmod((f / "w/sticky").c_str(), 01777), 0);
         EXPECT_EQ(chown((f / "w/sticky").c_str(), 0, 0), 0);
         f.put(f / "w/lured", old_text, 0644);
         fs::create_symlink(f / "w/lured", f / "w/sticky/link");
         const uid_t third = 4242;
         EXPECT_EQ(lchown((f / "w/sticky/link").c_str(), third, third), 0);
         return target{(f / "w/sticky/link").string(), f / "w/lured", {}, {}, 0644};
     },
     {outcome::fails, "cannot open for writing: Permission denied"},
     {outcome::fails, "cannot open for writing: Permission denied"}},
    {"a file with a 245-character name",
     [](target_fixture &f) {
         f.put(f / ("w/" + long_name), old_text, 0644);
         return target{(f / ("w/" + long_name)).string(), f / ("w/" + long_name), {}, {}, 0644};
     },
     {outcome::replaced}, {outcome::replaced}},
    {"a new file with a 245-character name",
     [](target_fixture &f) {
         return target{(f / ("w/" + long_name)).string(), f / ("w/" + long_name), {}, {"w/" + long_name},
                       0666 & ~umask_now()};
     },
     {outcome::created}, {outcome::created}},
    {"a directory",
     [](target_fixture &f) {
         fs::create_directory(f / "w/dir");
         f.own(f / "w/dir", 0755);
         return target{(f / "w/dir").string(), {}, {}, {}, 0, {}, [&f] { EXPECT_TRUE(fs::is_directory(f / "w/dir")); }};
     },
     {outcome::fails, "cannot open for writing: Is a directory"}, {outcome::fails, "cannot open for writing: Is a directory"}},
    {"a socket",
     [](target_fixture &f) {
         const fs::path path = f / "w/socket";
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
         EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
         f.keep_open(s);
         f.own(path, 0755);
         return target{path.string(), {}, {}, {}, 0, {}, [path] { EXPECT_TRUE(fs::is_socket(path)); }};
     },
     {outcome::fails, "cannot open for writing: No such device or address"},
     {outcome::fails, "cannot open for writing: No such device or address"}},
};

class OutputTargets : public identity_test {};

INSTANTIATE_TEST_SUITE_P(Programs, OutputTargets, each_program_and_identity, run_as_name);

TEST_P(OutputTargets, EachKindOfTargetIsWrittenAsItsKindAsks)
{
    const bool root = who_->uid == 0;
    for (const target_case &c : target_cases) {
        SCOPED_TRACE(c.what);
        target_fixture f(*who_);
        const target t = c.make(f);
        if (!t.skip.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.what, t.skip.c_str());
            continue;
        }
        f.seal();
        const expected &want = root ? c.as_root : c.as_user;
        const struct stat before = status_of(t.file);
        std::set<std::string> names = f.names();

        child_setup run = converter({"-o", t.arg, (f / "in").string()}, f / "tmp");
        run.stdout_path = t.stdout_path.empty() ? (f / "stdout").string() : t.stdout_path;
        run.stderr_path = (f / "stderr").string();
        const int status = wait_for(start(run));
        const std::string err = read_file(f / "stderr");

        if (want.what == outcome::fails) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, "big5conv: " + t.arg + ": " + want.error + "\n");
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(read_file(f / "stdout"), "");
        if (!t.file.empty()) {
            const struct stat after = status_of(t.file);
            const bool kept = want.what == outcome::in_place || want.what == outcome::fails;
            EXPECT_EQ(read_file(t.file), want.what == outcome::fails ? (before.st_ino ? old_text : "") : big5);
            if (before.st_ino != 0 && kept) {
                EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
            }
            if (want.what == outcome::replaced) {
                EXPECT_NE(after.st_ino, before.st_ino) << "the file was written in place";
            }
            if (after.st_ino != 0) {
                const auto [uid, gid] = t.owner.value_or(std::pair<uid_t, gid_t>{who_->uid, who_->gid});
                EXPECT_EQ(after.st_mode & 07777, want.what == outcome::fails ? before.st_mode & 07777 : t.mode);
                EXPECT_EQ(after.st_uid, uid);
                EXPECT_EQ(after.st_gid, gid);
            }
        }
        if (t.check) t.check();
        if (want.what != outcome::fails) names.insert(t.adds.begin(), t.adds.end());
        EXPECT_EQ(f.names(), names) << "names added or removed";
    }
}

} // namespace

namespace {

// Where the converter keeps the text while it runs, seen from outside: a new
// name in `dir`, or an open file there that has no name.
enum class text_file { not_seen, named, unnamed };

text_file find_text_file(pid_t pid, const target_fixture &f, const std::set<std::string> &before)
{
    if (f.names() != before) return text_file::named;
    const std::string inside = (f / "w").string() + "/";
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string to = fs::read_symlink(e.path(), ec).string();
        if (!ec && to.rfind(inside, 0) == 0 && to.find("(deleted)") != std::string::npos) return text_file::unnamed;
    }
    return text_file::not_seen;
}

// A converter that reads standard input from a pipe the test writes to.
struct piped_run {
    pid_t pid;
    int input;
};

piped_run start_piped(child_setup run)
{
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe failed");
    run.stdin_fd = p[0];
    const pid_t pid = start(run);
    close(p[0]);
    return {pid, p[1]};
}

void write_all(int fd, const std::string &data)
{
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += static_cast<size_t>(n);
    }
}

// Waits until the converter has its file for the text (ten seconds at most).
text_file wait_for_text_file(pid_t pid, const target_fixture &f, const std::set<std::string> &before)
{
    for (int i = 0; i < 5000; ++i) {
        const text_file seen = find_text_file(pid, f, before);
        if (seen != text_file::not_seen) return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return text_file::not_seen;
}

// The test process itself writes to pipes whose reader may be gone.
class ignoring_sigpipe {
public:
    ignoring_sigpipe() : before_(signal(SIGPIPE, SIG_IGN)) {}
    ~ignoring_sigpipe() { signal(SIGPIPE, before_); }

private:
    sighandler_t before_;
};

class OutputSignals : public identity_test {};

INSTANTIATE_TEST_SUITE_P(Programs, OutputSignals, each_program_and_identity, run_as_name);

} // namespace

// SIGXFSZ under a file size limit (`ulimit -f`) ends the run with nothing
// left; where it is ignored, the write error is reported instead.
TEST_P(OutputSignals, AFileSizeLimitLeavesNothingBehind)
{
    const std::string input = repeat(fixture("zh-TW.ucs4le"), 3000);
    struct limit_case {
        const char *what;
        bool existing;
        bool ignored;
    };
    for (const limit_case &c : {limit_case{"an existing file", true, false}, limit_case{"a new file", false, false},
                                limit_case{"SIGXFSZ ignored", true, true}}) {
        SCOPED_TRACE(c.what);
        target_fixture f(*who_);
        write_file(f / "in", input);
        const fs::path file = f / "w/target";
        if (c.existing) f.put(file, old_text, 0644);
        const std::set<std::string> names = f.names();
        child_setup run = converter({"-o", file.string(), (f / "in").string()}, f / "tmp");
        run.stderr_path = (f / "stderr").string();
        run.file_size_limit = 16384;
        if (c.ignored) run.ignored_signals = {SIGXFSZ};
        const int status = wait_for(start(run));
        if (c.ignored) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(read_file(f / "stderr"), "big5conv: " + file.string() + ": write error: File too large\n");
        } else {
            EXPECT_EQ(status, 128 + SIGXFSZ) << read_file(f / "stderr");
        }
        EXPECT_EQ(f.names(), names);
        if (c.existing) {
            EXPECT_EQ(read_file(file), old_text);
        }
    }
}

// A fatal signal while the text is being written leaves the target as it was
// and no file behind, named temporary files included.
TEST_P(OutputSignals, AFatalSignalLeavesNothingBehind)
{
    ignoring_sigpipe quiet;
    const std::string part = repeat(fixture("zh-TW.ucs4le"), 200);
    for (int sig : {SIGPIPE, SIGALRM, SIGUSR1, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        target_fixture f(*who_);
        const fs::path file = f / "w/target";
        f.put(file, old_text, 0644);
        const std::set<std::string> names = f.names();
        const piped_run r = start_piped(converter({"-o", file.string()}, f / "tmp"));
        write_all(r.input, part);
        EXPECT_EQ(wait_for_text_file(r.pid, f, names), named_ ? text_file::named : text_file::unnamed);
        kill(r.pid, sig);
        close(r.input);
        EXPECT_EQ(wait_for(r.pid), 128 + sig);
        EXPECT_EQ(f.names(), names);
        EXPECT_EQ(read_file(file), old_text);
    }
}

// A signal ignored when the converter starts (as under nohup) stays
// ignored: the run goes on and succeeds.
TEST_P(OutputSignals, AnIgnoredSignalStaysIgnored)
{
    ignoring_sigpipe quiet;
    const std::string part = repeat(fixture("zh-TW.ucs4le"), 200);
    for (int sig : {SIGHUP, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        target_fixture f(*who_);
        const fs::path file = f / "w/target";
        f.put(file, old_text, 0644);
        const std::set<std::string> names = f.names();
        child_setup run = converter({"-o", file.string()}, f / "tmp");
        run.ignored_signals = {sig};
        const piped_run r = start_piped(run);
        write_all(r.input, part);
        EXPECT_NE(wait_for_text_file(r.pid, f, names), text_file::not_seen);
        kill(r.pid, sig);
        write_all(r.input, part);
        close(r.input);
        EXPECT_EQ(wait_for(r.pid), 0);
        EXPECT_EQ(f.names(), names);
        EXPECT_TRUE(read_file(file) == repeat(big5, 400)) << "the text differs";
    }
}
