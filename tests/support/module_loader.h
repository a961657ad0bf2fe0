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
#include "module/accel/test_kernels.h"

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
    // The test-only entry points of a module with kernels (test_kernels.h).
    decltype(&gi_test_kernel) kernel = nullptr;
    decltype(&gi_test_use_kernel) use_kernel_of = nullptr;
    decltype(&gi_test_kernel_in_use) kernel_in_use = nullptr;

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
        kernel = reinterpret_cast<decltype(kernel)>(dlsym(lib, "gi_test_kernel"));
        use_kernel_of = reinterpret_cast<decltype(use_kernel_of)>(dlsym(lib, "gi_test_use_kernel"));
        kernel_in_use = reinterpret_cast<decltype(kernel_in_use)>(dlsym(lib, "gi_test_kernel_in_use"));
    }
    module(const module &) = delete;
    module &operator=(const module &) = delete;
    ~module() { dlclose(lib); }

    // Makes the module's conversions take the kernel name from now on
    // (null: the one it chose; "general": the per-character path).
    void use_kernel(const char *name) const
    {
        if (use_kernel_of == nullptr) {
            if (name != nullptr && std::strcmp(name, "general") != 0) throw std::runtime_error("no kernels");
            return;
        }
        if (use_kernel_of(name) != 0) throw std::runtime_error(std::string("no kernel ") + name + " runs here");
    }

    // The names of the module's kernels, best first, then "general", each
    // with whether this CPU runs it; only "general" for a module without.
    struct kernel_name {
        std::string name;
        bool runs_here;
    };
    std::vector<kernel_name> kernels() const
    {
        std::vector<kernel_name> v;
        int runs = 0;
        for (size_t i = 0; kernel != nullptr && kernel(i, &runs) != nullptr; ++i) v.push_back({kernel(i, &runs), runs != 0});
        if (v.empty()) v.push_back({"general", true});
        return v;
    }

    template <class F>
    void resolve(F &f, const char *name)
    {
        f = reinterpret_cast<F>(dlsym(lib, name));
        if (f == nullptr) throw std::runtime_error(std::string("missing ") + name);
    }
};

// The module's conversions take a kernel for the scope (null: its choice),
// and the module's own choice after it.
class kernel_scope {
public:
    kernel_scope(const module &m, const char *kernel) : m_(m) { m.use_kernel(kernel); }
    kernel_scope(const kernel_scope &) = delete;
    kernel_scope &operator=(const kernel_scope &) = delete;
    ~kernel_scope() { m_.use_kernel(nullptr); }

private:
    const module &m_;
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

// The caller's bytes of a room of n bytes.
inline const std::string &room_pattern(size_t n)
{
    static std::string pattern;
    while (pattern.size() < n) pattern += room_fill(pattern.size());
    return pattern;
}

inline call_result icv_convert(const module &m, void *cd, const std::vector<unsigned char> &in, size_t room)
{
    const std::string &pattern = room_pattern(room + 1);
    std::string buf(pattern, 0, room + 1);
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
    const bool untouched = std::memcmp(buf.data() + written, pattern.data() + written, buf.size() - written) == 0;
    return {r, e, static_cast<size_t>(ip - ip0), buf.substr(0, written), untouched};
}

} // namespace test

#endif
