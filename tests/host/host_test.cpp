// The host layer's C API: finding and loading modules by name, refusing
// hostile names and incomplete modules, and forwarding to the module exactly.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "generic_iconv/iconv_common.h"
#include "host/gi_host.h"
#include "tests/support/conv_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using test::bytes;
using test::temp_dir;
using test::ucs4le;
using test::operator+;

namespace {

// Tests of true conversions load from module_dir; tests of loading and refusal use stub_dir, whose
// modules differ in which entry points they have.
const std::string module_dir = GI_TEST_MODULE_DIR;
const std::string stub_dir = GI_TEST_STUB_DIR;

// stub_path("MINIMAL") ends in /STUB-MINIMAL%STUB.so, the file that opening from "STUB-MINIMAL" to
// "STUB" looks for in stub_dir. The two spellings must agree, or the unload checks would ask about
// another file.
std::string stub_path(const std::string &variant) { return stub_dir + "/STUB-" + variant + "%STUB.so"; }

// Asks the dynamic loader without changing the answer: RTLD_NOLOAD gives a handle only for a
// library already in the process. That handle counts as one more reference, so it is closed at
// once; kept, it would hold the module in memory and spoil later checks that it was unloaded.
bool is_loaded(const std::string &path)
{
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
}


// The environment variable set for one scope.
class scoped_env {
public:
    // Copies the old value before setenv, which may invalidate the pointer getenv returned. The
    // name is kept as a bare pointer and must outlive the object.
    scoped_env(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // An empty old_ means there is nothing to put back, so the variable is removed.
    ~scoped_env()
    {
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

private:
    const char *name_;
    std::string old_;
};

// What a caller can observe of one conversion: the return value, errno, the input bytes consumed
// and the output. The defaulted comparison takes in all four, so two equal results differ in none
// of them.
struct result {
    size_t value;
    int error;
    size_t consumed;
    bytes out;
    bool operator==(const result &) const = default;
};

// Converts in with one call into room bytes and then ends the text, through
// an iconv-style function.
template <typename Iconv> result convert_with(Iconv iconv, const bytes &in, size_t room)
{
    std::vector<char> buf(room);
    const char *ip = reinterpret_cast<const char *>(in.data());
    size_t il = in.size();
    char *op = buf.data();
    size_t ol = room;
    // A successful call need not touch errno, so it is cleared to make the recorded value
    // comparable between runs.
    errno = 0;
    // The order matters here: a braced list is evaluated from left to right, so the call runs
    // before errno and il are read. in.size() - il is then the count of bytes consumed.
    result r{iconv(&ip, &il, &op, &ol), errno, in.size() - il, {}};
    // The text is ended only after a success, so a failed run shows just what the failing call
    // wrote. Whatever this second call does to errno is not recorded, since r.error was taken
    // before it.
    if (r.value != static_cast<size_t>(-1)) iconv(nullptr, nullptr, &op, &ol);
    // op has moved past the output of both calls, so out holds the converted text and whatever
    // ending it added.
    r.out.assign(buf.data(), op);
    return r;
}

// Binds the handle so that convert_with sees a plain four-argument function. The handle stays the
// caller's to close, and state or flags set on it earlier apply to this conversion.
result convert_on(gi_host_conv *cv, const bytes &in, size_t room)
{
    return convert_with(
        [cv](const char **i, size_t *il, char **o, size_t *ol) { return gi_host_iconv(cv, i, il, o, ol); }, in, room);
}

// Opens and closes a conversion for each call, so neither shift state nor flags carry over from
// one case to the next.
result through_host(const bytes &in, int flags, size_t room)
{
    gi_host_conv *cv = gi_host_open_in(module_dir.c_str(), "UCS-4LE", "BIG5", flags);
    EXPECT_NE(cv, nullptr) << gi_host_last_error();
    auto r = convert_on(cv, in, room);
    gi_host_close(cv);
    return r;
}

// The same conversion through the module's own entry points.
result through_module(const bytes &in, int flags, size_t room)
{
    // Goes round the host layer altogether, to give the result the host's is measured against. The
    // function types in the casts below must match the module's own, as the compiler cannot check
    // what dlsym returns.
    void *lib = dlopen((module_dir + "/UCS-4LE%BIG5.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    auto open_attr = reinterpret_cast<void *(*)(int, void *)>(dlsym(lib, "_icv_open_attr"));
    auto iconv = reinterpret_cast<size_t (*)(void *, const char **, size_t *, char **, size_t *)>(dlsym(lib, "_icv_iconv"));
    auto close = reinterpret_cast<void (*)(void *)>(dlsym(lib, "_icv_close"));
    void *cd = open_attr(flags, nullptr);
    auto r = convert_with([&](const char **i, size_t *il, char **o, size_t *ol) { return iconv(cd, i, il, o, ol); },
                          in, room);
    // The descriptor goes first: close points into the library's code, which dlclose may unmap.
    close(cd);
    dlclose(lib);
    return r;
}

} // namespace

TEST(HostOpen, OpensTheBig5ModuleByItsNames)
{
    gi_host_conv *cv = gi_host_open_in(module_dir.c_str(), "UCS-4LE", "BIG5", 0);
    ASSERT_NE(cv, nullptr) << gi_host_last_error();
    // Twelve input bytes become five: U+4E2D is A4 A4, U+6587 is A4 E5, and the ASCII letter stays
    // one byte.
    bytes in = ucs4le({0x4E2D, 0x6587, 'A'});
    auto r = convert_on(cv, in, 16);
    gi_host_close(cv);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(r.out, (bytes{0xA4, 0xA4, 0xA4, 0xE5, 'A'}));
}

TEST(HostOpen, DefaultDirectoryIsTheConfiguredOne)
{
    // The environment variable takes precedence over the configured directory, so one inherited
    // from the caller's shell would hide the default.
    unsetenv(GI_HOST_MODULE_DIR_ENV);
    EXPECT_STREQ(gi_host_module_dir(), GI_TEST_DEFAULT_DIR);
    // A build may name an install directory as its default, where the modules under test need not
    // be. The directory's name has been checked by now; only the open is skipped.
    if (std::string(GI_TEST_DEFAULT_DIR) != module_dir) GTEST_SKIP() << "configured for another directory";
    gi_host_conv *cv = gi_host_open("UCS-4LE", "BIG5", 0);
    EXPECT_NE(cv, nullptr) << gi_host_last_error();
    gi_host_close(cv);
}

TEST(HostOpen, UnknownPairIsEINVALWithAMessage)
{
    errno = 0;
    EXPECT_EQ(gi_host_open_in(module_dir.c_str(), "UCS-4LE", "KLINGON", 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(std::string(gi_host_last_error()).find("no conversion from UCS-4LE to KLINGON"), std::string::npos)
        << gi_host_last_error();

    // A directory that does not exist gives the same errno as a pair that has no module.
    errno = 0;
    EXPECT_EQ(gi_host_open_in("/nonexistent-gi-dir", "UCS-4LE", "BIG5", 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(HostOpen, EnvironmentVariableChoosesTheDirectory)
{
    {
        // The pair opened here exists among the stubs, so success shows that the variable steers
        // gi_host_open and not just the name gi_host_module_dir reports.
        scoped_env env(GI_HOST_MODULE_DIR_ENV, stub_dir);
        EXPECT_EQ(gi_host_module_dir(), stub_dir);
        gi_host_conv *cv = gi_host_open("STUB-MINIMAL", "STUB", 0);
        EXPECT_NE(cv, nullptr) << gi_host_last_error();
        gi_host_close(cv);
    }
    {
        scoped_env env(GI_HOST_MODULE_DIR_ENV, "");
        EXPECT_STREQ(gi_host_module_dir(), GI_TEST_DEFAULT_DIR);
    }
}

// A name that reaches outside the module directory must be refused even
// where the file it would name exists.
TEST(HostNames, HostileNamesAreRefusedWithEINVAL)
{
    temp_dir tmp;
    // One copy lies above the module directory and one inside it under a name with a leading dot.
    // With files really there, a refusal of "../x" or ".x" cannot be put down to a missing file.
    fs::create_directory(tmp.path() / "modules");
    fs::copy_file(stub_path("MINIMAL"), tmp.path() / "x%STUB.so");
    fs::copy_file(stub_path("MINIMAL"), tmp.path() / "modules" / ".x%STUB.so");
    const std::string dir = (tmp.path() / "modules").string();
    // Without the check, this one would open the copy above the directory.
    ASSERT_TRUE(fs::exists(dir + "/../x%STUB.so"));

    // One character over the limit; OrdinaryNamesAreValid takes a name of exactly GI_HOST_NAME_MAX
    // characters, so the two tests pin the boundary from both sides.
    const std::string too_long(GI_HOST_NAME_MAX + 1, 'A');
    for (const std::string name : {"../x", "/etc/x", "", ".x", "..", ".", "a/b", "x%STUB.so", "a b", "a\\b", "a\tb",
                                   "a:b", "a;b", "\xC3\xA4", "x*", too_long.c_str()}) {
        SCOPED_TRACE("name \"" + name + "\"");
        EXPECT_FALSE(gi_host_valid_name(name.c_str()));
        errno = 0;
        // Each name is tried as the source and then as the target, since both become part of the
        // file name. The message is checked as well as errno, because a module that is merely
        // missing gives EINVAL too.
        EXPECT_EQ(gi_host_open_in(dir.c_str(), name.c_str(), "STUB", 0), nullptr);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_NE(std::string(gi_host_last_error()).find("invalid code-set name"), std::string::npos)
            << gi_host_last_error();
        errno = 0;
        EXPECT_EQ(gi_host_open_in(dir.c_str(), "x", name.c_str(), 0), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
    errno = 0;
    EXPECT_EQ(gi_host_open_in(dir.c_str(), nullptr, "STUB", 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(HostNames, OrdinaryNamesAreValid)
{
    // The longest name allowed, with no room to spare.
    const std::string longest(GI_HOST_NAME_MAX, 'A');
    for (const char *name : {"UCS-4LE", "BIG5", "zh_TW.BIG5", "a", "x-", "UTF-8", longest.c_str()})
        EXPECT_TRUE(gi_host_valid_name(name)) << name;
}

// Code-set names are not case sensitive, and an alias is a name of the same
// encoding only.
TEST(HostNames, CanonicalNameOfAnAliasIsItsCodeSetsAndOfAnyOtherItselfInUpperCase)
{
    struct name_case {
        const char *name;
        const char *canonical;
    };
    const name_case cases[] = {
        {"UTF-8", "UTF-8"},        {"utf8", "UTF-8"},         {"Utf8", "UTF-8"},        {"utf-8", "UTF-8"},
        {"UCS-4LE", "UCS-4LE"},    {"ucs-4le", "UCS-4LE"},    {"UTF-32LE", "UCS-4LE"},  {"utf32le", "UCS-4LE"},
        {"BIG5", "BIG5"},          {"big5", "BIG5"},          {"Big-5", "BIG5"},        {"big-five", "BIG5"},
        {"BIGFIVE", "BIG5"},       {"cn-big5", "BIG5"},       {"csBig5", "BIG5"},
        // Other encodings keep their names.
        {"cp950", "CP950"},        {"BIG5-HKSCS", "BIG5-HKSCS"}, {"UCS-4", "UCS-4"},    {"utf-32", "UTF-32"},
        {"UTF-16LE", "UTF-16LE"},  {"zh_TW.BIG5", "ZH_TW.BIG5"},
    };
    for (const name_case &c : cases) {
        // One byte more than the longest name, for the terminating NUL.
        char buf[GI_HOST_NAME_MAX + 1];
        EXPECT_STREQ(gi_host_canonical_name(c.name, buf, sizeof buf), c.canonical) << c.name;
    }
    // Five bytes are just enough for "BIG5" and its NUL, while "UTF-8" needs six. So "utf8" fails
    // with ERANGE although the name as given would fit: it is the canonical name that counts. The
    // filling of x makes visible what the failing call does to the buffer.
    char small[5] = "xxxx";
    errno = 0;
    EXPECT_EQ(gi_host_canonical_name("utf8", small, sizeof small), nullptr);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_STREQ(small, "");
    EXPECT_STREQ(gi_host_canonical_name("big5", small, sizeof small), "BIG5");
    for (const char *bad : {"../x", "", "a b"}) {
        errno = 0;
        EXPECT_EQ(gi_host_canonical_name(bad, small, sizeof small), nullptr) << bad;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(gi_host_canonical_name(nullptr, small, sizeof small), nullptr);
}

TEST(HostNames, AliasesAreListedOnceEachWithTheirCodeSet)
{
    std::vector<std::string> seen;
    // The lambda captures nothing, so it can be passed as a C callback; the vector travels through
    // the context pointer. Returning 0 asks for the next alias.
    auto collect = [](const char *alias, const char *name, void *ctx) {
        static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(alias) + "=" + name);
        return 0;
    };
    EXPECT_EQ(gi_host_list_aliases(collect, &seen), 0);
    // The comparison is exact, order included, so an alias added to or moved within the host's
    // table must be changed here too.
    EXPECT_EQ(seen, (std::vector<std::string>{"UTF8=UTF-8", "UTF-32LE=UCS-4LE", "UTF32LE=UCS-4LE", "BIG-5=BIG5",
                                              "BIG-FIVE=BIG5", "BIGFIVE=BIG5", "CN-BIG5=BIG5", "CSBIG5=BIG5",
                                              "BIG5HKSCS=BIG5-HKSCS", "BIG5-HKSCS:2008=BIG5-HKSCS",
                                              "CP-950=CP950", "WINDOWS-950=CP950", "X-WINDOWS-950=CP950",
                                              "MS950=CP950", "MS-950=CP950", "BIG5-WINDOWS=CP950"}));
    // Feeds each listed alias back through the lookup, so that the list and the name resolution
    // cannot drift apart: "UTF8=UTF-8" is split at the equals sign, and "UTF8" must resolve to
    // "UTF-8".
    for (const std::string &pair : seen) {
        const std::string alias = pair.substr(0, pair.find('='));
        char buf[GI_HOST_NAME_MAX + 1];
        EXPECT_EQ(pair.substr(pair.find('=') + 1), gi_host_canonical_name(alias.c_str(), buf, sizeof buf));
    }
    int calls = 0;
    // Answers 5 on the third call. The listing must stop there and return that 5, leaving the
    // counter at 3.
    auto stop = [](const char *, const char *, void *ctx) { return ++*static_cast<int *>(ctx) == 3 ? 5 : 0; };
    EXPECT_EQ(gi_host_list_aliases(stop, &calls), 5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(gi_host_list_aliases(nullptr, nullptr), -1);
}

// A module is opened by its file's names as given, else by their canonical
// names: the modules of this project by any of their code sets' names.
TEST(HostNames, ModulesOpenByAnyNameOfTheirCodeSets)
{
    struct open_case {
        const char *from, *to;
        bytes in, out;
    };
    // The rows use U+4E00, which is A4 40 in Big5 and E4 B8 80 in UTF-8, in both directions, so a
    // name resolved to the wrong code set would show in the bytes.
    const open_case cases[] = {
        {"ucs-4le", "big5", ucs4le({0x4E00, 'a'}), {0xA4, 0x40, 'a'}},
        {"UTF-32LE", "Big-5", ucs4le({0x4E00}), {0xA4, 0x40}},
        {"utf8", "BIG5", {0xE4, 0xB8, 0x80}, {0xA4, 0x40}},
        {"big5", "utf-8", {0xA4, 0x40}, {0xE4, 0xB8, 0x80}},
        {"csBig5", "utf32le", {0xA4, 0x40}, ucs4le({0x4E00})},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        gi_host_conv *cv = gi_host_open_in(module_dir.c_str(), c.from, c.to, 0);
        ASSERT_NE(cv, nullptr) << gi_host_last_error();
        EXPECT_EQ(convert_on(cv, c.in, 16).out, c.out);
        gi_host_close(cv);
    }

    temp_dir tmp;
    const fs::path &dir = tmp.path();
    // Two files whose names differ only in case, which needs a file system that tells them apart.
    fs::copy_file(stub_path("MINIMAL"), dir / "mixed%STUB.so");
    fs::copy_file(stub_path("WITH-CTL"), dir / "MIXED%STUB.so");
    struct file_case {
        const char *from, *to;
        const char *file;
    };
    // "mixed" to "STUB" matches a file as given and takes it, although the upper-case one exists
    // too. "mixed" to "stub" and "Mixed" to "STUB" match no file as given and fall back to
    // MIXED%STUB.so.
    for (const file_case &c : {file_case{"mixed", "STUB", "mixed%STUB.so"}, file_case{"mixed", "stub", "MIXED%STUB.so"},
                               file_case{"Mixed", "STUB", "MIXED%STUB.so"}}) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        gi_host_conv *cv = gi_host_open_in(dir.c_str(), c.from, c.to, 0);
        ASSERT_NE(cv, nullptr) << gi_host_last_error();
        // Asked while the conversion is open, because closing it unloads the module. That
        // unloading also keeps one row's module from answering for the next row.
        EXPECT_TRUE(is_loaded((dir / c.file).string()));
        gi_host_close(cv);
    }
    errno = 0;
    EXPECT_EQ(gi_host_open_in(dir.c_str(), "none", "stub", 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // The message gives the pair as the caller wrote it, but the path of the canonical names.
    const std::string missing =
        "no conversion from none to stub: " + (dir / "NONE%STUB.so").string() + " does not exist";
    EXPECT_NE(std::string(gi_host_last_error()).find(missing), std::string::npos) << gi_host_last_error();
}

TEST(HostNames, MessageShowsAHostileNameHarmlessly)
{
    // The hexadecimal escape ends at the bracket, which is no hex digit, so the name holds one ESC
    // byte followed by "[2J", a sequence a terminal would obey.
    EXPECT_EQ(gi_host_open_in(stub_dir.c_str(), "a\x1b[2Jb", "STUB", 0), nullptr);
    const std::string msg = gi_host_last_error();
    // The ESC byte must come out as the four characters \x1B, and the raw byte must not appear
    // anywhere in the message.
    EXPECT_NE(msg.find("a\\x1B[2Jb"), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\x1b'), std::string::npos);
}

TEST(HostModules, ModuleWithoutARequiredEntryPointIsRefusedAndUnloaded)
{
    errno = 0;
    EXPECT_EQ(gi_host_open_in(stub_dir.c_str(), "STUB-NO-CLOSE", "STUB", 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    const std::string msg = gi_host_last_error();
    EXPECT_NE(msg.find("is not a conversion module: it lacks _icv_close"), std::string::npos) << msg;
    // The missing entry point is found only once the library is loaded, so the refusal has to
    // unload it again.
    EXPECT_FALSE(is_loaded(stub_path("NO-CLOSE")));
}

TEST(HostModules, FileThatIsNoLibraryIsRefused)
{
    temp_dir tmp;
    // The name is well formed and the file is a regular one, so the refusal comes from trying to
    // load it and not from the earlier checks.
    std::FILE *f = std::fopen((tmp.path() / "TEXT%STUB.so").c_str(), "w");
    std::fputs("not a library\n", f);
    std::fclose(f);
    errno = 0;
    EXPECT_EQ(gi_host_open_in(tmp.path().c_str(), "TEXT", "STUB", 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(std::string(gi_host_last_error()).find("cannot load the module"), std::string::npos);
}

TEST(HostModules, FailedModuleOpenKeepsItsErrnoAndUnloads)
{
    errno = 0;
    EXPECT_EQ(gi_host_open_in(stub_dir.c_str(), "STUB-OPEN-FAILS", "STUB", 0), nullptr);
    // Here the errno is the one the module's open failed with, not the EINVAL of a module that
    // cannot be used, and the unloading that follows must not overwrite it.
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_FALSE(is_loaded(stub_path("OPEN-FAILS")));
}

TEST(HostModules, MissingOptionalEntryPointsGiveENOTSUP)
{
    gi_host_conv *cv = gi_host_open_in(stub_dir.c_str(), "STUB-MINIMAL", "STUB", 0);
    ASSERT_NE(cv, nullptr) << gi_host_last_error();
    int value = 0;
    errno = 0;
    // The host itself answers for an entry point the module lacks, and the message names that
    // entry point.
    EXPECT_EQ(gi_host_ctl(cv, CTL_GET_FLAGS, &value), -1);
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_NE(std::string(gi_host_last_error()).find("has no _icv_iconvctl"), std::string::npos);

    char out[4];
    size_t inlen = 2, outlen = sizeof out;
    errno = 0;
    EXPECT_EQ(gi_host_iconvstr(cv, "ab", &inlen, out, &outlen, 0), static_cast<size_t>(-1));
    EXPECT_EQ(errno, ENOTSUP);

    // The required entry points still work.
    auto r = convert_on(cv, test::ascii("abc"), 8);
    EXPECT_EQ(r.out, test::ascii("abc"));
    gi_host_close(cv);

    errno = 0;
    // The stub opened above with flags 0. With a flag set, it has no entry point to take it, and
    // the open fails instead of dropping the flag unnoticed.
    EXPECT_EQ(gi_host_open_in(stub_dir.c_str(), "STUB-MINIMAL", "STUB", NONID_DROP), nullptr);
    EXPECT_EQ(errno, ENOTSUP);
    // The first conversion is closed by now, so a module still loaded here would be one the failed
    // open left behind.
    EXPECT_FALSE(is_loaded(stub_path("MINIMAL")));
}

TEST(HostModules, FlagsGoThroughAControlRequestWithoutOpenAttr)
{
    // Reading the same value back below shows that the flags given at open reached the module.
    gi_host_conv *cv = gi_host_open_in(stub_dir.c_str(), "STUB-WITH-CTL", "STUB", 0x1200);
    ASSERT_NE(cv, nullptr) << gi_host_last_error();
    int value = 0;
    EXPECT_EQ(gi_host_ctl(cv, CTL_GET_FLAGS, &value), 0);
    EXPECT_EQ(value, 0x1200);
    gi_host_close(cv);
}

TEST(HostModules, CloseUnloadsTheModuleAndKeepsErrno)
{
    gi_host_conv *cv = gi_host_open_in(stub_dir.c_str(), "STUB-MINIMAL", "STUB", 0);
    ASSERT_NE(cv, nullptr);
    // Without this, the check after the close would also pass for a module that had never been
    // seen as loaded.
    EXPECT_TRUE(is_loaded(stub_path("MINIMAL")));
    // A caller may close the conversion before it reports why converting failed, so the close must
    // leave errno as it was.
    errno = EILSEQ;
    gi_host_close(cv);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_FALSE(is_loaded(stub_path("MINIMAL")));
    gi_host_close(nullptr);
}

TEST(HostModules, NullHandleAndArgumentAreRefusedNotPassedOn)
{
    // The input is valid, so the null handle is the only thing to refuse.
    const char *ip = "x";
    size_t il = 1;
    int value = 0;
    errno = 0;
    EXPECT_EQ(gi_host_iconv(nullptr, &ip, &il, nullptr, nullptr), static_cast<size_t>(-1));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(gi_host_ctl(nullptr, CTL_GET_FLAGS, &value), -1);
    EXPECT_EQ(errno, EBADF);
    gi_host_conv *cv = gi_host_open_in(module_dir.c_str(), "UCS-4LE", "BIG5", 0);
    ASSERT_NE(cv, nullptr);
    // With an open conversion but no argument the error is EINVAL, which sets it apart from the
    // EBADF of a null handle.
    EXPECT_EQ(gi_host_ctl(cv, CTL_GET_FLAGS, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    gi_host_close(cv);
}

// Conversion through the host is conversion through the module: the same
// bytes, results, errors and consumed counts, for every kind of outcome.
TEST(HostForwarding, ConversionEqualsTheModuleCalledDirectly)
{
    struct conversion_case {
        const char *what;
        bytes in;
        int flags;
        size_t room;
    };
    const bytes text = ucs4le({0xFEFF, 0x4E2D, 0x6587, ' ', 0x6E2C, 0x8A66, '\n'});
    // U+00E9 has no Big5 code in this module, which makes it an unmappable character; U+D800 in
    // the next text is a lone surrogate and so illegal as input.
    const bytes unmappable = ucs4le({'a', 0xE9, 'b'});
    const bytes surrogate = ucs4le({'a', 0xD800, 'b'});
    // The small rooms force output to run out. Written in hex, the unmappable text needs 26 bytes,
    // so 20 end inside the replacement; 3 bytes cannot hold two Big5 characters. The incomplete
    // case ends with three bytes of a four-byte character.
    const conversion_case cases[] = {
        {"text", text, 0, 64},
        {"unmappable, default", unmappable, 0, 64},
        {"unmappable, drop", unmappable, NONID_DROP, 64},
        {"unmappable, hex", unmappable, NONID_TO_HEX, 64},
        {"unmappable, hex, too little room", unmappable, NONID_TO_HEX, 20},
        {"illegal, fail", surrogate, 0, 64},
        {"illegal, drop", surrogate, ILSEQ_DROP, 64},
        {"illegal, replace", surrogate, STR_REPLACE_BAD, 64},
        {"illegal, hex", surrogate, ILSEQ_TO_HEX, 64},
        {"incomplete last character", text + bytes{0x41, 0x00, 0x00}, 0, 64},
        {"output full", text, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides start from a fresh conversion with the same flags, and the comparison covers
        // return value, errno, consumed count and output together.
        EXPECT_EQ(through_host(c.in, c.flags, c.room), through_module(c.in, c.flags, c.room));
    }
    // The cases show what they are meant to.
    EXPECT_EQ(through_host(unmappable, NONID_TO_HEX, 64).out, test::ascii("aNI--E9NI--00NI--00NI--00b"));
    EXPECT_EQ(through_host(surrogate, 0, 64).error, EILSEQ);
}

TEST(HostForwarding, ControlRequestsReachTheModule)
{
    gi_host_conv *cv = gi_host_open_in(module_dir.c_str(), "UCS-4LE", "BIG5", NONID_TO_HEX);
    ASSERT_NE(cv, nullptr);
    // A non-zero argument switches discarding on. It adds both drop flags to those in force, so
    // NONID_TO_HEX from the open is still set afterwards.
    int value = 1;
    EXPECT_EQ(gi_host_ctl(cv, CTL_SET_DISCARD, &value), 0);
    EXPECT_EQ(gi_host_ctl(cv, CTL_GET_FLAGS, &value), 0);
    EXPECT_EQ(value, static_cast<int>(NONID_TO_HEX | ILSEQ_DROP | NONID_DROP));
    errno = 0;
    EXPECT_EQ(gi_host_ctl(cv, 8, &value), -1);
    EXPECT_EQ(errno, ENOTSUP);

    // The changed flags govern the next conversion: the unmappable character is dropped.
    auto r = convert_on(cv, ucs4le({'a', 0xE9}), 64);
    // The hex flag and the drop flag are both set, and dropping wins: nothing of the NI-- form
    // appears. The single dropped character counts as 4 in the return value, the number of its
    // input bytes.
    EXPECT_EQ(r.out, test::ascii("a"));
    EXPECT_EQ(r.value, 4u);
    gi_host_close(cv);
}

TEST(HostForwarding, OneShotStringConversionUsesTheModule)
{
    gi_host_conv *cv = gi_host_open_in(module_dir.c_str(), "UCS-4LE", "BIG5", 0);
    ASSERT_NE(cv, nullptr);
    const bytes in = ucs4le({0x4E2D, 0, 'x'});
    char out[8];
    size_t inlen = in.size(), outlen = sizeof out;
    EXPECT_EQ(gi_host_iconvstr(cv, reinterpret_cast<const char *>(in.data()), &inlen, out, &outlen, 0), 0u);
    // The NUL ends the string.
    EXPECT_EQ(bytes(out, out + sizeof out - outlen), (bytes{0xA4, 0xA4}));
    // Of the 12 input bytes 4 are consumed. The 8 left are the NUL and the x, so the NUL itself is
    // not counted as converted.
    EXPECT_EQ(inlen, 8u);
    gi_host_close(cv);
}

TEST(HostList, ListsTheConversionsOfADirectoryInOrder)
{
    temp_dir tmp;
    // The first three names are well formed. The others each break one rule: no .so ending, a
    // leading dot, a space, a side left out, two percent signs or none. The files are empty, so a
    // listing that tried to load them would find no modules, and they are created out of order so
    // that sorting shows.
    for (const char *name : {"UCS-4LE%BIG5.so", "A%B.so", "UCS-4LE%EUC-TW.so", "README", "x%y.txt", ".h%B.so",
                             "bad name%B.so", "%B.so", "A%.so", "A%B%C.so", "AB.so"})
        std::fclose(std::fopen((tmp.path() / name).c_str(), "w"));
    std::vector<std::string> seen;
    auto collect = [](const char *from, const char *to, void *ctx) {
        static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(from) + " " + to);
        return 0;
    };
    EXPECT_EQ(gi_host_list(tmp.path().c_str(), collect, &seen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"A B", "UCS-4LE BIG5", "UCS-4LE EUC-TW"}));

    // A non-zero answer stops the listing and is returned.
    int calls = 0;
    // Answers 7 on the second of the three entries, so the third must not be visited.
    auto stop = [](const char *, const char *, void *ctx) { return ++*static_cast<int *>(ctx) == 2 ? 7 : 0; };
    EXPECT_EQ(gi_host_list(tmp.path().c_str(), stop, &calls), 7);
    EXPECT_EQ(calls, 2);

    errno = 0;
    // Listing passes on ENOENT for a missing directory, whereas opening from one gives EINVAL.
    EXPECT_EQ(gi_host_list((tmp.path() / "missing").c_str(), collect, &seen), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(std::string(gi_host_last_error()).find("cannot read the module directory"), std::string::npos);
}

// Only regular files, and links to them, are modules: a FIFO (whose open
// would wait for a writer for ever), a directory or a dangling link with a
// module's name is neither opened nor listed.
TEST(HostFiles, OnlyRegularFilesAreOpenedAndListed)
{
    temp_dir tmp;
    const fs::path &dir = tmp.path();
    fs::copy_file(stub_path("MINIMAL"), dir / "FILE%STUB.so");
    // A link counts by what it points to: this one reaches a regular file and is accepted under
    // its own name, while the dangling one below is treated as missing.
    fs::create_symlink(dir / "FILE%STUB.so", dir / "LINK%STUB.so");
    ASSERT_EQ(mkfifo((dir / "FIFO%STUB.so").c_str(), 0600), 0);
    fs::create_directory(dir / "DIR%STUB.so");
    fs::create_symlink(dir / "missing.so", dir / "DANGLING%STUB.so");
    struct file_case {
        const char *name;
        bool opens;
        const char *message;
    };
    const file_case cases[] = {
        {"FILE", true, ""},
        {"LINK", true, ""},
        {"FIFO", false, "FIFO%STUB.so: not a regular file"},
        {"DIR", false, "DIR%STUB.so: not a regular file"},
        {"DANGLING", false, "DANGLING%STUB.so does not exist"},
    };
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Carries the outcome out of the worker thread. errno and the last error message belong to
        // the thread that made the call, so the test's own thread could not read them later.
        struct opened {
            bool ok;
            int error;
            std::string message;
        };
        // The open runs on a thread of its own so that one which blocks is reported as a failure
        // and does not hang the whole test program.
        auto done = std::async(std::launch::async, [&] {
            errno = 0;
            gi_host_conv *cv = gi_host_open_in(dir.c_str(), c.name, "STUB", 0);
            // Filled in from left to right before the close, so errno is saved ahead of the
            // further calls into the host.
            opened o{cv != nullptr, errno, gi_host_last_error()};
            gi_host_close(cv);
            return o;
        });
        // A FIFO opened for reading waits for a writer, who releases it.
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the open did not return";
            // Opening the write end frees a reader blocked on the FIFO; otherwise done.get() would
            // wait for ever. O_NONBLOCK makes this open fail at once if no reader is there.
            close(open((dir / (std::string(c.name) + "%STUB.so")).c_str(), O_WRONLY | O_NONBLOCK));
        }
        const opened o = done.get();
        EXPECT_EQ(o.ok, c.opens) << o.message;
        if (!c.opens) {
            EXPECT_EQ(o.error, EINVAL);
            EXPECT_NE(o.message.find(c.message), std::string::npos) << o.message;
        }
    }

    std::vector<std::string> listed;
    auto collect = [](const char *from, const char *to, void *ctx) {
        static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(from) + " " + to);
        return 0;
    };
    EXPECT_EQ(gi_host_list(dir.c_str(), collect, &listed), 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"FILE STUB", "LINK STUB"}));
}

TEST(HostErrors, LastErrorBelongsToTheThread)
{
    // Leaves a message on this thread first. The new thread must not see it, and that thread's own
    // failure must not replace it, so KLINGON is still found after the join.
    EXPECT_EQ(gi_host_open_in(module_dir.c_str(), "UCS-4LE", "KLINGON", 0), nullptr);
    std::thread([] {
        EXPECT_STREQ(gi_host_last_error(), "");
        EXPECT_EQ(gi_host_open_in(module_dir.c_str(), "../x", "BIG5", 0), nullptr);
    }).join();
    EXPECT_NE(std::string(gi_host_last_error()).find("KLINGON"), std::string::npos);
}

// In a set-user-ID or set-group-ID process the environment variable must not
// change which library is loaded. Needs root to give a copy of the probe
// another owner or group.
TEST(HostSecurity, EnvironmentIsIgnoredWhenSetUidOrSetGid)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a set-user-ID copy";
    struct mode_case {
        const char *what;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    // Each row changes one ID and leaves the other 0, so the user and the group are tested
    // separately. The set bit makes the effective ID differ from that of the root process running
    // the copy.
    const mode_case cases[] = {
        {"set-group-ID", 0, 65534, 02755},
        {"set-user-ID", 65534, 0, 04755},
    };
    temp_dir tmp;
    // Lets users other than the owner reach the copy, which runs under another effective user in
    // the second case.
    fs::permissions(tmp.path(), fs::perms(0755));
    const std::string probe = (tmp.path() / "probe").string();
    fs::copy_file(GI_TEST_SECURE_PROBE, probe);
    // The assignment before the command sets the variable for the probe alone, not for this test
    // process.
    const std::string cmd = std::string(GI_HOST_MODULE_DIR_ENV) + "=" + stub_dir + " " + probe + " STUB-MINIMAL STUB";
    auto run = [&cmd] {
        std::string out;
        std::FILE *p = popen(cmd.c_str(), "r");
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
        return out;
    };

    // Not privileged: the variable is honoured.
    EXPECT_EQ(run(), "secure=0\ndir=" + stub_dir + "\nopened=1\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The owner must be set before the mode, because changing the owner of an executable can
        // clear its set-user-ID and set-group-ID bits.
        ASSERT_EQ(chown(probe.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(probe.c_str(), c.mode), 0);
        const std::string out = run();
        // A file system mounted nosuid, for one, ignores these bits. The probe then reports
        // secure=0 and the case can prove nothing, so it is skipped and not failed.
        if (out.rfind("secure=1\n", 0) != 0) GTEST_SKIP() << "the system does not run the copy privileged: " << out;
        // The probe now reports the default directory, and the stub it asks for is not opened from
        // there.
        EXPECT_EQ(out, "secure=1\ndir=" GI_TEST_DEFAULT_DIR "\nopened=0\n");
    }
}
