// Loads a built conversion module with dlopen, as a host would, and resolves
// its entry points.
#ifndef TESTS_SUPPORT_MODULE_LOADER_H
#define TESTS_SUPPORT_MODULE_LOADER_H

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "generic_iconv/iconv_common.h"

namespace test {

// Whether the dynamic loader holds the library at path (loaded by anyone).
inline bool library_loaded(const char *path)
{
    void *h = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (h == nullptr) return false;
    dlclose(h);
    return true;
}

struct module {
    void *lib = nullptr;
    decltype(&_icv_open) open = nullptr;
    decltype(&_icv_open_attr) open_attr = nullptr;
    decltype(&_icv_iconv) iconv = nullptr;
    decltype(&_icv_close) close = nullptr;
    decltype(&_icv_iconvctl) ctl = nullptr;
    decltype(&_icv_iconvstr) iconvstr = nullptr;
    void (*fail_allocation)(unsigned long) = nullptr; // fault-injection builds only

    // mode: dlopen's (RTLD_GLOBAL puts the module's names in the process's
    // scope, as some hosts do).
    explicit module(const std::string &path, int mode = RTLD_NOW | RTLD_LOCAL)
    {
        lib = dlopen(path.c_str(), mode);
        if (lib == nullptr) throw std::runtime_error(dlerror());
        resolve(open, "_icv_open");
        resolve(open_attr, "_icv_open_attr");
        resolve(iconv, "_icv_iconv");
        resolve(close, "_icv_close");
        resolve(ctl, "_icv_iconvctl");
        resolve(iconvstr, "_icv_iconvstr");
        fail_allocation = reinterpret_cast<void (*)(unsigned long)>(dlsym(lib, "gi_fault_fail_allocation"));
    }
    module(const module &) = delete;
    module &operator=(const module &) = delete;
    ~module() { dlclose(lib); }

    template <class F>
    void resolve(F &f, const char *name)
    {
        f = reinterpret_cast<F>(dlsym(lib, name));
        if (f == nullptr) throw std::runtime_error(std::string("missing ") + name);
    }
};

// What one _icv_iconv call did.
struct call_result {
    size_t result;
    int error;
    size_t consumed;
    std::string out;
    bool rest_untouched; // the room after the reported output is as the caller gave it
    bool failed() const { return result == static_cast<size_t>(-1); }
};

// The caller's bytes in the room before a call: a pattern that differs from
// one byte to the next, so that a kernel that puts back the bytes past its
// output from the wrong place is caught as surely as one that leaves its own.
inline char room_fill(size_t i) { return static_cast<char>(i * 0x9D + 0x3B); }

inline call_result icv_convert(const module &m, void *cd, const std::vector<unsigned char> &in, size_t room)
{
    std::string buf(room + 1, '\0');
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = room_fill(i);
    static const unsigned char empty = 0;
    const char *ip = in.empty() ? reinterpret_cast<const char *>(&empty) : reinterpret_cast<const char *>(in.data());
    const char *ip0 = ip;
    size_t il = in.size();
    char *op = buf.data();
    size_t ol = room;
    errno = 0;
    size_t r = m.iconv(cd, &ip, &il, &op, &ol);
    int e = errno;
    const size_t written = static_cast<size_t>(op - buf.data());
    bool untouched = true;
    for (size_t i = written; i < buf.size(); ++i) untouched = untouched && buf[i] == room_fill(i);
    return {r, e, static_cast<size_t>(ip - ip0), buf.substr(0, written), untouched};
}

} // namespace test

#endif
