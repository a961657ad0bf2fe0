// The host layer's code-set names: whatever two names (and module directory
// setting) a caller passes, the host loads nothing but "<from>%<to>.so" in
// its module directory, with the names as given or their canonical names,
// and only for names made of letters, digits, '.', '_' and '-' that do not
// start with '.' (or the one other name with a colon, BIG5-HKSCS:2008); a
// canonical name is valid, and is the name in upper case or
// the name of one of the code sets that have aliases. The host library is linked in
// statically with dlopen wrapped (-Wl,--wrap=dlopen), so every path it asks
// the loader for is seen here before the loader sees it.
//
// Input: mode (1 byte: which entry point, and the module directory
// environment variable), flags (4), then the two names separated by a NUL.

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness_support.h"
#include "fuzz/module_under_test.h"
#include "host/gi_host.h"

#ifndef GI_FUZZ_HOST_MODULE_DIR
#error "GI_FUZZ_HOST_MODULE_DIR must name the module directory compiled into the host copy"
#endif

extern "C" void *__real_dlopen(const char *path, int flags);

namespace {
std::vector<std::string> loads; // paths the host asked the loader for
}

extern "C" void *__wrap_dlopen(const char *path, int flags)
{
    loads.push_back(path != nullptr ? path : "<null>");
    return __real_dlopen(path, flags);
}

namespace fuzz {

namespace {

// A code-set name as the host documents it, checked independently here.
bool valid_name(const std::string &n)
{
    if (strcasecmp(n.c_str(), "BIG5-HKSCS:2008") == 0) return true;
    if (n.empty() || n.size() > GI_HOST_NAME_MAX || n[0] == '.') return false;
    for (unsigned char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

std::string upper(std::string n)
{
    for (char &c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return n;
}

// The host's canonical name of a valid name, checked here to be valid and
// either the name in upper case or a code set that has aliases.
std::string canonical_name(const std::string &n)
{
    char buf[GI_HOST_NAME_MAX + 1];
    const char *c = gi_host_canonical_name(n.c_str(), buf, sizeof buf);
    FUZZ_CHECK(c != nullptr, "no canonical name for the valid name " + n);
    const std::string name = c;
    FUZZ_CHECK(valid_name(name), "invalid canonical name " + name);
    FUZZ_CHECK(name == upper(n) || name == "UTF-8" || name == "UCS-4LE" || name == "BIG5" || name == "CP950" ||
                   name == "BIG5-HKSCS",
               "canonical name " + name + " of " + n);
    return name;
}

// Module directories the environment variable may name.
const char *const ENV_DIRS[] = {nullptr, "", GI_FUZZ_HOST_MODULE_DIR, "relative/dir", "/nonexistent/modules",
                                GI_FUZZ_HOST_MODULE_DIR "/.."};

void check_loads(const std::string &dir, const std::string &from, const std::string &to, bool open_ok)
{
    if (!valid_name(from) || !valid_name(to)) {
        FUZZ_CHECK(loads.empty(), "loaded " + loads.front() + " for an invalid name");
        FUZZ_CHECK(!open_ok, "opened a conversion with an invalid name");
        return;
    }
    const std::string as_given = dir + "/" + from + "%" + to + ".so";
    const std::string canonical = dir + "/" + canonical_name(from) + "%" + canonical_name(to) + ".so";
    for (const std::string &p : loads)
        FUZZ_CHECK(p == as_given || p == canonical, "loaded " + p + ", not " + as_given + " or " + canonical);
    FUZZ_CHECK(loads.size() <= 1, "loaded more than once");
}

// The module and its transliteration module stay loaded while the harness
// runs, so that each open of the host only counts them up (and their
// coverage counters stay mapped).
void hold_module()
{
    module_translit();
    static void *held = __real_dlopen(GI_FUZZ_HOST_MODULE_DIR "/UCS-4LE%BIG5.so", RTLD_NOW | RTLD_LOCAL);
    FUZZ_CHECK(held != nullptr, "the module directory has no UCS-4LE%BIG5.so");
}

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    hold_module();
    reader in(data, size);
    const uint8_t mode = in.u8();
    const int flags = static_cast<int>(in.u32() & 0xFFFF);
    const bytes rest = in.rest();
    const auto sep = std::find(rest.begin(), rest.end(), 0);
    const std::string from(rest.begin(), sep);
    const std::string to(sep == rest.end() ? sep : sep + 1, std::find(sep == rest.end() ? sep : sep + 1, rest.end(), 0));

    const char *env = ENV_DIRS[(mode >> 2) % (sizeof ENV_DIRS / sizeof ENV_DIRS[0])];
    if (env == nullptr)
        unsetenv(GI_HOST_MODULE_DIR_ENV);
    else
        setenv(GI_HOST_MODULE_DIR_ENV, env, 1);
    const std::string default_dir = env != nullptr && *env != '\0' ? env : GI_FUZZ_HOST_MODULE_DIR;
    FUZZ_CHECK(default_dir == gi_host_module_dir(), "module directory " + std::string(gi_host_module_dir()));

    loads.clear();
    switch (mode & 3) {
    case 0:
    case 1: {
        const bool in_dir = (mode & 3) == 1;
        errno = 0;
        gi_host_conv *cv = in_dir ? gi_host_open_in(GI_FUZZ_HOST_MODULE_DIR, from.c_str(), to.c_str(), flags)
                                  : gi_host_open(from.c_str(), to.c_str(), flags);
        const int err = errno;
        check_loads(in_dir ? GI_FUZZ_HOST_MODULE_DIR : default_dir, from, to, cv != nullptr);
        if (cv == nullptr) {
            FUZZ_CHECK(err != 0, "a refused open left errno 0");
            FUZZ_CHECK(gi_host_last_error()[0] != '\0' || err == ENOMEM, "a refusal without a message");
            break;
        }
        FUZZ_CHECK(canonical_name(from) == "UCS-4LE" && canonical_name(to) == "BIG5", "opened " + from + " to " + to);
        const char text[] = "A\0\0\0\0N\0\0";
        const char *ip = text;
        size_t il = sizeof text - 1;
        char out[8];
        char *op = out;
        size_t ol = sizeof out;
        FUZZ_CHECK(gi_host_iconv(cv, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0,
                   "conversion through the host failed");
        gi_host_close(cv);
        break;
    }
    case 2: {
        FUZZ_CHECK(static_cast<bool>(gi_host_valid_name(from.c_str())) == valid_name(from), "valid name: " + from);
        char buf[GI_HOST_NAME_MAX + 1];
        if (valid_name(from))
            canonical_name(from);
        else
            FUZZ_CHECK(gi_host_canonical_name(from.c_str(), buf, sizeof buf) == nullptr && errno == EINVAL,
                       "a canonical name for the invalid name " + from);
        break;
    }
    default: {
        struct seen {
            std::vector<std::string> names;
        } s;
        const int r = gi_host_list(
            from.empty() ? nullptr : GI_FUZZ_HOST_MODULE_DIR,
            [](const char *f, const char *t, void *ctx) {
                static_cast<seen *>(ctx)->names.push_back(std::string(f) + "%" + t);
                return 0;
            },
            &s);
        FUZZ_CHECK(loads.empty(), "listing loaded " + (loads.empty() ? std::string() : loads.front()));
        for (const std::string &n : s.names) {
            const size_t pct = n.find('%');
            FUZZ_CHECK(valid_name(n.substr(0, pct)) && valid_name(n.substr(pct + 1)), "listed " + n);
        }
        (void)r;
        break;
    }
    }
    return 0;
}

} // namespace fuzz
