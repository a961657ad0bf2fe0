#include "tools/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "tools/fatal_signals.h"

namespace big5conv {
namespace {

// Hidden, and short whatever the target's name: ".b5c" and 8 random
// letters and digits.
std::string random_name()
{
    static const char symbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static uint64_t calls = 0;
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        uint64_t x = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
                     (static_cast<uint64_t>(getpid()) << 12) ^ (++calls * 0x9E3779B97F4A7C15u);
        for (unsigned char &b : bytes) {
            x ^= x >> 31;
            x *= 0xBF58476D1CE4E5B9u;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string name = ".b5c";
    for (unsigned char b : bytes) name += symbols[b % (sizeof symbols - 1)];
    return name;
}

constexpr int name_tries = 100;

// An unnamed file can be given a name through /proc/self/fd, or by a
// process that may link any open file.
bool unnamed_files_usable()
{
#ifdef BIG5CONV_NAMED_TEMPORARY
    return false;
#else
    return geteuid() == 0 || access("/proc/self/fd", X_OK) == 0;
#endif
}

} // namespace

std::unique_ptr<temporary_file> temporary_file::create(int dir, mode_t mode)
{
    if (unnamed_files_usable()) {
        const int fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) return std::unique_ptr<temporary_file>(new temporary_file(dir, fd, ""));
        // Only where the file system (or the kernel) has no unnamed files
        // is a named one made instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return nullptr;
    }
    for (int i = 0; i < name_tries; ++i) {
        const std::string name = random_name();
        signals_held held;
        const int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            set_pending_removal(dir, name.c_str());
            return std::unique_ptr<temporary_file>(new temporary_file(dir, fd, name));
        }
        if (errno != EEXIST) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

temporary_file::~temporary_file()
{
    drop_name();
    close(fd_);
}

void temporary_file::drop_name()
{
    if (name_.empty()) return;
    signals_held held;
    unlinkat(dir_, name_.c_str(), 0);
    clear_pending_removal();
    name_.clear();
}

int temporary_file::link_as(const char *name)
{
    if (linkat(fd_, "", dir_, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    return linkat(AT_FDCWD, self, dir_, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int temporary_file::give_name(const char *name)
{
    // No signal comes between the steps: a hidden name is never left.
    signals_held held;
    if (!name_.empty()) {
        if (renameat(dir_, name_.c_str(), dir_, name) != 0) return errno;
        clear_pending_removal();
        name_.clear();
        return 0;
    }
    const int err = link_as(name);
    if (err != EEXIST) return err;
    // Something has the name: link under a hidden name, then rename that
    // over it.
    for (int i = 0; i < name_tries; ++i) {
        const std::string hidden = random_name();
        const int e = link_as(hidden.c_str());
        if (e == EEXIST) continue;
        if (e != 0) return e;
        if (renameat(dir_, hidden.c_str(), dir_, name) == 0) return 0;
        const int rename_error = errno;
        unlinkat(dir_, hidden.c_str(), 0);
        return rename_error;
    }
    return EEXIST;
}

} // namespace big5conv
