// What: the host layer: finds a module by its two code-set names (as given,
// else their canonical names), loads it, resolves its entry points and
// forwards the calls.
// Contract: host/gi_host.h; called from C, so nothing here lets an exception
// out; a refusal sets errno and the message gi_host_last_error gives.
// Why: the one place that knows the module directory's names and layout.

#include "host/gi_host.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generic_iconv/iconv_common.h"

#if !defined(GI_HOST_DEFAULT_MODULE_DIR) && !defined(GI_HOST_MODULE_DIR_BESIDE_LIBRARY)
#error "GI_HOST_DEFAULT_MODULE_DIR or GI_HOST_MODULE_DIR_BESIDE_LIBRARY must name the default module directory"
#endif

namespace {

using open_fn = void *(*)();
using open_attr_fn = void *(*)(int, void *);
using iconv_fn = size_t (*)(void *, const char **, size_t *, char **, size_t *);
using close_fn = void (*)(void *);
using ctl_fn = int (*)(void *, int, void *);
using iconvstr_fn = size_t (*)(const char *, size_t *, char *, size_t *, int);

constexpr size_t failed = static_cast<size_t>(-1);

thread_local char last_error[PATH_MAX + 256];

// The failure value of whatever a function here answers: a null pointer,
// -1, (size_t)-1, or false.
struct refusal {
    template <typename T> operator T *() const { return nullptr; }
    operator bool() const { return false; }
    operator int() const { return -1; }
    operator size_t() const { return failed; }
};

// Records the message of a refusal and sets errno; answers the failure
// value, so that callers can write `return refuse(...);`.
[[gnu::format(printf, 2, 3)]] refusal refuse(int err, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(last_error, sizeof last_error, fmt, ap);
    va_end(ap);
    errno = err;
    return {};
}

// A name as it may appear in a message: at most 64 bytes, every byte that is
// not printable ASCII written as \xNN, so that a hostile name cannot mess up
// a terminal.
struct shown_name {
    char text[64 * 4 + 8];
    explicit shown_name(const char *name)
    {
        size_t n = 0;
        for (size_t i = 0; name[i] != '\0' && n + 8 < sizeof text; ++i) {
            auto c = static_cast<unsigned char>(name[i]);
            if (i == 64) {
                n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "..."));
                break;
            }
            if (c >= 0x20 && c < 0x7F && c != '\\')
                text[n++] = static_cast<char>(c);
            else
                n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "\\x%02X", c));
        }
        text[n] = '\0';
    }
};

bool name_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Splits a file name "FROM%TO.so" into its two valid code-set names.
bool parse_module_file_name(const char *file, std::string &from, std::string &to)
{
    const char *pct = std::strchr(file, '%');
    size_t len = std::strlen(file);
    if (pct == nullptr || len < 3 || std::strcmp(file + len - 3, ".so") != 0) return false;
    from.assign(file, pct);
    to.assign(pct + 1, file + len - 3);
    return gi_host_valid_name(from.c_str()) && gi_host_valid_name(to.c_str());
}

// The other names of the code sets of this project's modules, as users
// type them (the C library's iconv, ICU and Python know them too), in upper
// case. Only names of the same encoding: BIG5 is not CP950 or BIG5-HKSCS,
// which map some codes otherwise or have more; UCS-4LE is not UCS-4 or
// UTF-32, which are big-endian or take their byte order from a byte-order
// mark. Grouped by code set. A name here is valid even where its characters
// are not (BIG5-HKSCS:2008).
struct alias {
    const char *name;
    const char *canonical;
};
constexpr alias aliases[] = {
    {"UTF8", "UTF-8"},
    {"UTF-32LE", "UCS-4LE"},
    {"UTF32LE", "UCS-4LE"},
    {"BIG-5", "BIG5"},
    {"BIG-FIVE", "BIG5"},
    {"BIGFIVE", "BIG5"},
    {"CN-BIG5", "BIG5"},
    {"CSBIG5", "BIG5"},
    {"BIG5HKSCS", "BIG5-HKSCS"},
    {"BIG5-HKSCS:2008", "BIG5-HKSCS"},
    {"CP-950", "CP950"},
    {"WINDOWS-950", "CP950"},
    {"X-WINDOWS-950", "CP950"},
    {"MS950", "CP950"},
    {"MS-950", "CP950"},
    {"BIG5-WINDOWS", "CP950"},
};

// Whether name is one of the other names, in any case.
bool is_alias(const char *name)
{
    for (const alias &a : aliases)
        if (strcasecmp(name, a.name) == 0) return true;
    return false;
}

// The canonical name of a valid name, which has at most GI_HOST_NAME_MAX
// bytes, into buf of GI_HOST_NAME_MAX + 1 bytes.
void canonical_into(const char *name, char (&buf)[GI_HOST_NAME_MAX + 1])
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        buf[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    buf[i] = '\0';
    for (const alias &a : aliases)
        if (std::strcmp(buf, a.name) == 0) {
            std::snprintf(buf, sizeof buf, "%s", a.canonical);
            return;
        }
}

template <typename Fn> Fn symbol(void *lib, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

} // namespace

struct gi_host_conv {
    void *lib;
    void *cd;
    iconv_fn iconv;
    close_fn close;
    ctl_fn ctl;
    iconvstr_fn iconvstr;
    char path[PATH_MAX];
};

namespace {

#ifdef GI_HOST_MODULE_DIR_BESIDE_LIBRARY
// An installed library finds the modules relative to its own file, so that
// the installation works under any prefix and wherever it is moved.
const char *default_module_dir()
{
    static const std::string dir = [] {
        Dl_info info{};
        std::string own = dladdr(reinterpret_cast<void *>(&gi_host_module_dir), &info) != 0 && info.dli_fname
                              ? info.dli_fname
                              : "";
        const size_t slash = own.rfind('/');
        own = slash == std::string::npos ? std::string(".") : own.substr(0, slash);
        return own + "/" GI_HOST_MODULE_DIR_BESIDE_LIBRARY;
    }();
    return dir.c_str();
}
#else
const char *default_module_dir() { return GI_HOST_DEFAULT_MODULE_DIR; }
#endif

} // namespace

extern "C" const char *gi_host_module_dir(void)
{
    // secure_getenv answers NULL in a set-user-ID or set-group-ID process
    // (and whenever the loader runs the process in secure mode).
    const char *env = secure_getenv(GI_HOST_MODULE_DIR_ENV);
    return env != nullptr && *env != '\0' ? env : default_module_dir();
}

extern "C" int gi_host_valid_name(const char *name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '.') return 0;
    if (is_alias(name)) return 1;
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i == GI_HOST_NAME_MAX || !name_char(static_cast<unsigned char>(name[i]))) return 0;
    return 1;
}

extern "C" const char *gi_host_canonical_name(const char *name, char *buf, size_t size)
{
    if (!gi_host_valid_name(name)) {
        if (buf != nullptr && size > 0) buf[0] = '\0';
        return refuse(EINVAL, "invalid code-set name \"%s\"", shown_name(name ? name : "").text);
    }
    char canonical[GI_HOST_NAME_MAX + 1];
    canonical_into(name, canonical);
    const size_t len = std::strlen(canonical);
    if (buf == nullptr || size <= len) {
        if (buf != nullptr && size > 0) buf[0] = '\0';
        return refuse(ERANGE, "no room for the code-set name %s", canonical);
    }
    std::memcpy(buf, canonical, len + 1);
    return buf;
}

extern "C" int gi_host_list_aliases(gi_host_list_fn fn, void *ctx)
{
    if (fn == nullptr) return refuse(EINVAL, "no function to call for each alias");
    for (const alias &a : aliases)
        if (int r = fn(a.name, a.canonical, ctx); r != 0) return r;
    return 0;
}

extern "C" gi_host_conv *gi_host_open(const char *from, const char *to, int flags)
{
    return gi_host_open_in(nullptr, from, to, flags);
}

namespace {

// A conversion being opened: closes what is open, unloads the module and
// frees the record unless released, keeping errno (the refusal's).
struct conv_deleter {
    void operator()(gi_host_conv *cv) const
    {
        const int saved = errno;
        if (cv->cd != nullptr && cv->cd != GI_ICV_FAILED_HANDLE) cv->close(cv->cd);
        if (cv->lib != nullptr) dlclose(cv->lib);
        std::free(cv);
        errno = saved;
    }
};
using owned_conv = std::unique_ptr<gi_host_conv, conv_deleter>;

// The entry points that only the open uses.
struct open_entry_points {
    open_fn open;
    open_attr_fn open_attr;
};

// Whether the name is a valid code-set name; refuses it if not.
bool valid_name(const char *name)
{
    if (name == nullptr) return refuse(EINVAL, "no code-set name given");
    if (gi_host_valid_name(name)) return true;
    return refuse(EINVAL,
                  "invalid code-set name \"%s\": a name has 1 to %d letters, digits, '.', '_' or '-' and does "
                  "not start with '.'",
                  shown_name(name).text, GI_HOST_NAME_MAX);
}

// Find: the module file of the names in dir, into path: the names as given,
// else where no file has them, their canonical names. Only a regular file
// (or a link to one) is taken: opening a FIFO would wait for a writer for
// ever, and a directory or a device is no module. Whoever could swap the
// file between this test and the load may write the module directory, and
// could as well put any library there.
bool find_module(const char *dir, const char *from, const char *to, char (&path)[PATH_MAX])
{
    auto module_path = [&](const char *f, const char *t) {
        const int n = std::snprintf(path, sizeof path, "%s/%s%%%s.so", dir, f, t);
        return n >= 0 && static_cast<size_t>(n) < sizeof path;
    };
    char canonical_from[GI_HOST_NAME_MAX + 1], canonical_to[GI_HOST_NAME_MAX + 1];
    canonical_into(from, canonical_from);
    canonical_into(to, canonical_to);
    const bool other_names = std::strcmp(from, canonical_from) != 0 || std::strcmp(to, canonical_to) != 0;
    struct stat st;
    bool named = module_path(from, to);
    int found = named ? stat(path, &st) : -1;
    if (named && found != 0 && errno == ENOENT && other_names) {
        named = module_path(canonical_from, canonical_to);
        found = named ? stat(path, &st) : -1;
    }
    if (!named) return refuse(ENAMETOOLONG, "the module directory name is too long");
    if (found != 0 && errno == ENOENT)
        return refuse(EINVAL, "no conversion from %s to %s: %s does not exist", from, to, path);
    if (found != 0) return refuse(EINVAL, "cannot load the module %s: %s", path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse(EINVAL, "cannot load the module %s: not a regular file", path);
    return true;
}

// Bind: loads the module by its path (its engine finds the transliteration
// module beside it) and resolves its entry points; it needs at least
// _icv_open, _icv_iconv and _icv_close.
bool bind_module(gi_host_conv &cv, open_entry_points &e)
{
    cv.lib = dlopen(cv.path, RTLD_NOW | RTLD_LOCAL);
    if (cv.lib == nullptr) return refuse(EINVAL, "cannot load the module %s: %s", cv.path, dlerror());
    e.open = symbol<open_fn>(cv.lib, "_icv_open");
    e.open_attr = symbol<open_attr_fn>(cv.lib, "_icv_open_attr");
    cv.iconv = symbol<iconv_fn>(cv.lib, "_icv_iconv");
    cv.close = symbol<close_fn>(cv.lib, "_icv_close");
    cv.ctl = symbol<ctl_fn>(cv.lib, "_icv_iconvctl");
    cv.iconvstr = symbol<iconvstr_fn>(cv.lib, "_icv_iconvstr");
    if (e.open != nullptr && cv.iconv != nullptr && cv.close != nullptr) return true;
    return refuse(EINVAL, "%s is not a conversion module: it lacks%s%s%s", cv.path, e.open ? "" : " _icv_open",
                  cv.iconv ? "" : " _icv_iconv", cv.close ? "" : " _icv_close");
}

// Open: a conversion with the flags, given to _icv_open_attr or else set
// with _icv_iconvctl.
bool open_conversion(gi_host_conv &cv, const open_entry_points &e, int flags)
{
    if (flags != 0 && e.open_attr == nullptr && cv.ctl == nullptr)
        return refuse(ENOTSUP, "the module %s takes no behaviour flags: it has neither _icv_open_attr nor "
                               "_icv_iconvctl",
                      cv.path);
    errno = 0;
    cv.cd = flags == 0 || e.open_attr == nullptr ? e.open() : e.open_attr(flags, nullptr);
    if (cv.cd == GI_ICV_FAILED_HANDLE || cv.cd == nullptr) {
        const int err = errno != 0 ? errno : EINVAL;
        return refuse(err, "the module %s could not open a conversion: %s", cv.path, std::strerror(err));
    }
    int value = flags;
    if (flags == 0 || e.open_attr != nullptr || cv.ctl(cv.cd, CTL_SET_FLAGS, &value) == 0) return true;
    const int err = errno != 0 ? errno : ENOTSUP;
    return refuse(err, "the module %s refused the behaviour flags 0x%X: %s", cv.path, static_cast<unsigned>(flags),
                  std::strerror(err));
}

} // namespace

extern "C" gi_host_conv *gi_host_open_in(const char *dir, const char *from, const char *to, int flags)
{
    if (!valid_name(from) || !valid_name(to)) return nullptr;
    if (dir == nullptr) dir = gi_host_module_dir();
    if (dir[0] == '\0') return refuse(EINVAL, "the module directory name is empty");

    owned_conv cv(static_cast<gi_host_conv *>(std::calloc(1, sizeof(gi_host_conv))));
    if (cv == nullptr) return refuse(ENOMEM, "out of memory");
    open_entry_points e{};
    if (!find_module(dir, from, to, cv->path) || !bind_module(*cv, e) || !open_conversion(*cv, e, flags))
        return nullptr;
    return cv.release();
}

extern "C" size_t gi_host_iconv(gi_host_conv *cv, const char **inbuf, size_t *inbytesleft, char **outbuf,
                                size_t *outbytesleft)
{
    if (cv == nullptr) return refuse(EBADF, "no conversion (null handle)");
    return cv->iconv(cv->cd, inbuf, inbytesleft, outbuf, outbytesleft);
}

extern "C" int gi_host_ctl(gi_host_conv *cv, int request, int *arg)
{
    if (cv == nullptr) return refuse(EBADF, "no conversion (null handle)");
    if (arg == nullptr) return refuse(EINVAL, "control request %d without an argument", request);
    if (cv->ctl == nullptr)
        return refuse(ENOTSUP, "the module %s takes no control requests: it has no _icv_iconvctl", cv->path);
    return cv->ctl(cv->cd, request, arg);
}

extern "C" size_t gi_host_iconvstr(gi_host_conv *cv, const char *in, size_t *inlen, char *out, size_t *outlen,
                                   int flags)
{
    if (cv == nullptr) return refuse(EBADF, "no conversion (null handle)");
    if (cv->iconvstr == nullptr)
        return refuse(ENOTSUP, "the module %s has no one-shot string conversion (_icv_iconvstr)", cv->path);
    return cv->iconvstr(in, inlen, out, outlen, flags);
}

extern "C" void gi_host_close(gi_host_conv *cv)
{
    if (cv != nullptr) conv_deleter{}(cv);
}

extern "C" int gi_host_list(const char *dir, gi_host_list_fn fn, void *ctx)
{
    if (fn == nullptr) return refuse(EINVAL, "no function to call for each conversion");
    if (dir == nullptr) dir = gi_host_module_dir();
    DIR *d = opendir(dir);
    if (d == nullptr) {
        int err = errno;
        return refuse(err, "cannot read the module directory %s: %s", dir, std::strerror(err));
    }
    std::vector<std::pair<std::string, std::string>> found;
    try {
        std::vector<std::string> files;
        while (const dirent *e = readdir(d)) files.emplace_back(e->d_name);
        std::sort(files.begin(), files.end());
        // As gi_host_open loads them: regular files and links to them.
        std::string from, to;
        struct stat st;
        for (const std::string &f : files)
            if (parse_module_file_name(f.c_str(), from, to) && fstatat(dirfd(d), f.c_str(), &st, 0) == 0 &&
                S_ISREG(st.st_mode))
                found.emplace_back(from, to);
    } catch (...) {
        closedir(d);
        return refuse(ENOMEM, "out of memory while listing %s", dir);
    }
    closedir(d);
    for (const auto &[from, to] : found)
        if (int r = fn(from.c_str(), to.c_str(), ctx); r != 0) return r;
    return 0;
}

extern "C" const char *gi_host_last_error(void) { return last_error; }
