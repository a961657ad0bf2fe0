// Where a module finds its transliteration module: beside its own directory,
// in whatever tree it was copied to, and only a regular file there; a program
// with the engine linked in, beside the program's file and never where its
// argv[0] points.

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generic_iconv/iconv_common.h"
#include "tests/support/conv_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/module_loader.h"

namespace fs = std::filesystem;
using test::temp_dir;

// Builds throwaway directory trees, puts different things where the transliteration module is
// looked for, and checks which of them gets used. The first test copies the shipped module into a
// new tree for each layout, has open_and_convert load it on another thread, and compares the
// outcome with the expected one. The second starts a probe program through run_probe, which hands
// the child this environment and returns what it printed.
extern char **environ;

namespace {


// What a conversion of the module at `module` can do.
struct outcome {
    int loaded;          // GI_CTL_GET_TRANSLIT_LOADED
    std::string e_acute; // U+00E9 converted with NONID_TRANSLIT
    bool operator==(const outcome &) const = default;
};

// GoogleTest finds this by argument lookup and uses it to show both outcomes when a comparison
// fails.
void PrintTo(const outcome &o, std::ostream *os) { *os << "{loaded " << o.loaded << ", \"" << o.e_acute << "\"}"; }

outcome open_and_convert(const std::string &module)
{
    const test::module m(module);
    void *cd = m.open_attr(NONID_TRANSLIT, nullptr);
    outcome o{-1, ""};
    m.ctl(cd, GI_CTL_GET_TRANSLIT_LOADED, &o.loaded);
    o.e_acute = test::icv_convert(m, cd, test::ucs4le({0xE9}), 16).out;
    m.close(cd);
    return o;
}

// What the tree holds at <tree>/lib/big5iconv/translit/cjkv_translit.so.1.
enum class entry { none, copy, link_to_copy, fifo, directory, dangling_link };

// One row: what is put at the transliteration path and the outcome that must follow; the text
// labels a failure.
struct layout_case {
    const char *what;
    entry translit;
    outcome expected;
};

TEST(TranslitLayout, AModuleLoadsTheTransliterationModuleBesideItsDirectory)
{
    // With a path fixed at build time the tree no longer decides what is loaded, so the layouts
    // would prove nothing.
    if (std::string(GI_TEST_FIXED_TRANSLIT_PATH) != "")
        GTEST_SKIP() << "the module is built to load " GI_TEST_FIXED_TRANSLIT_PATH " (GI_TRANSLIT_PATH)";
    // With the module loaded U+00E9 becomes its base letter; without it the same flag falls back
    // to the question mark.
    const outcome transliterates{1, "e"}, replaces{0, "?"};
    const layout_case cases[] = {
        {"a copy beside the module directory", entry::copy, transliterates},
        {"a link to a copy", entry::link_to_copy, transliterates},
        {"nothing there", entry::none, replaces},
        {"a FIFO of that name, never opened", entry::fifo, replaces},
        {"a directory of that name", entry::directory, replaces},
        {"a dangling link", entry::dangling_link, replaces},
    };
    for (const layout_case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case keeps one layout from leaking into the next. It is declared
        // before the future, so it outlives the thread that loads from it.
        temp_dir tree;
        const fs::path modules = tree.path() / "lib/big5iconv/modules";
        const fs::path translit_dir = tree.path() / "lib/big5iconv/translit";
        const fs::path translit = translit_dir / "cjkv_translit.so.1";
        fs::create_directories(modules);
        // Made even for the empty layout, so that the file alone is missing and not its directory.
        fs::create_directories(translit_dir);
        fs::copy_file(GI_TEST_SHIPPED_MODULE, modules / "UCS-4LE%BIG5.so");
        switch (c.translit) {
        case entry::none: break;
        case entry::copy: fs::copy_file(GI_TEST_CJKV_TRANSLIT, translit); break;
        case entry::link_to_copy:
            // The target has another name and lies outside the translit directory, so it can be
            // loaded only by following the link.
            fs::copy_file(GI_TEST_CJKV_TRANSLIT, tree.path() / "elsewhere.so");
            fs::create_symlink(tree.path() / "elsewhere.so", translit);
            break;
        case entry::fifo: ASSERT_EQ(mkfifo(translit.c_str(), 0600), 0); break;
        case entry::directory: fs::create_directory(translit); break;
        case entry::dangling_link: fs::create_symlink(tree.path() / "missing.so", translit); break;
        }

        // Opening the FIFO would wait for a writer: if the open has not
        // returned in time, a writer releases it and the case fails.
        auto done = std::async(std::launch::async, open_and_convert, (modules / "UCS-4LE%BIG5.so").string());
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "opening a conversion did not return";
            // A reader blocked on the FIFO lets this open succeed at once and wakes up. Without a
            // reader, O_NONBLOCK makes the open fail instead of hanging the test as well.
            close(open(translit.c_str(), O_WRONLY | O_NONBLOCK));
        }
        // get() blocks until the thread ends, so it has to come after the writer has released a
        // stuck open.
        EXPECT_EQ(done.get(), c.expected);
    }
}

// Runs the probe at `file` with `argv0` as its argv[0]; its answer.
std::string run_probe(const std::string &file, const std::string &argv0)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; the child's copy of the read end
    // is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char *> argv{const_cast<char *>(argv0.c_str()), nullptr};
    pid_t pid = 0;
    // The file to execute and the name the child is told are separate arguments, which lets a case
    // make them disagree.
    const int err = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never report end of file
    // and the loop below would hang.
    close(fds[1]);
    std::string out;
    char buf[64];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // Checked only after the pipe is drained and closed, so a failed spawn leaks no descriptor;
    // there is then no child to wait for.
    if (err != 0) return "spawn failed";
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST(TranslitLayout, AProgramLooksBesideItsOwnFileNotItsArgv0)
{
    // <tree>/bin/probe with <tree>/translit/cjkv_translit.so.1.
    temp_dir tree;
    fs::create_directories(tree.path() / "bin");
    fs::create_directories(tree.path() / "translit");
    fs::copy_file(GI_TEST_CJKV_TRANSLIT, tree.path() / "translit/cjkv_translit.so.1");
    const std::string copy = (tree.path() / "bin/probe").string();
    fs::copy_file(GI_TEST_TRANSLIT_PROBE, copy);
    struct probe_case {
        const char *what;
        std::string file, argv0, answer;
    };
    // File and argv[0] vary independently. A lookup through argv[0] would go wrong for the bare
    // name "probe", and in the last row it would find the tree's module and print 1 where 0 is
    // expected.
    const probe_case cases[] = {
        {"the copy in the tree", copy, copy, "1\n"},
        {"the copy, started by a relative name", copy, "probe", "1\n"},
        {"the build's probe, with nothing beside it", GI_TEST_TRANSLIT_PROBE, GI_TEST_TRANSLIT_PROBE, "0\n"},
        {"the build's probe named as the copy", GI_TEST_TRANSLIT_PROBE, copy, "0\n"},
    };
    for (const probe_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run_probe(c.file, c.argv0), c.answer);
    }
}

} // namespace
