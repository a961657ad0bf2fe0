/*
 * Walks a chain of symbolic links one lstat() at a time instead of leaving it to the kernel, so
 * that each link can be judged before it is followed. follow_links() drives the rest: it splits
 * the current path, checks the directory the link stands in, and either stops with a result in
 * link_end or reads the link and goes round again.
 */
#include "tools/link_chain.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace big5conv {
namespace {

// As many links as the kernel follows in one name.
constexpr int most_links = 40;

// The directory of this process's open file descriptors, as seen through
// /proc/self/fd or /proc/thread-self/fd (where /dev/fd leads).
bool is_own_descriptor_directory(const struct stat &dir)
{
    for (const char *fds : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat st;
        if (stat(fds, &st) == 0 && same_file(st, dir)) return true;
    }
    return false;
}

int descriptor_number(const std::string &part)
{
    // Nine digits at most, so that the value fits an int: "12" gives 12, while "", "1a" and a
    // ten-digit name give -1.
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(part.c_str());
}

int read_link(const std::string &path, std::string &target)
{
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return errno;
        // readlink() cuts a long target short without an error, so a full buffer may hold only
        // part of it. A target of 255 bytes is taken at once; one of 256 is read again into 512.
        if (static_cast<size_t>(n) < buf.size()) {
            target.assign(buf.data(), static_cast<size_t>(n));
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace

std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int follow_links(const std::string &name, link_end &end)
{
    std::string path = name;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            // A missing name is a result, not a failure: a dangling link ends at the name where
            // the file can be created.
            if (errno != ENOENT) return errno;
            end.path = path;
            end.exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            end.path = path;
            end.exists = true;
            end.st = st;
            return 0;
        }
        // Tested only once path is known to be a link: 40 links are followed, and a 41st gives
        // ELOOP.
        if (links == most_links) return ELOOP;
        const std::string dir = directory_of(path);
        struct stat dir_st;
        if (stat(dir.c_str(), &dir_st) != 0) return errno;
        const int fd = descriptor_number(last_part_of(path));
        // Must come before the /proc test below, which would also match this process's own
        // descriptors.
        if (fd >= 0 && is_own_descriptor_directory(dir_st)) {
            end.descriptor = fd;
            return 0;
        }
        struct statfs fs;
        if (statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            end.through_proc = true;
            return 0;
        }
        const bool shared_sticky = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
        if (shared_sticky && st.st_uid != geteuid() && st.st_uid != dir_st.st_uid) return EACCES;
        std::string target;
        if (const int err = read_link(path, target); err != 0) return err;
        // A relative target counts from the link's own directory: "a/b" leading to "c" becomes
        // "a/c". For "/" the prefix is dropped, giving "/c" rather than "//c".
        path = !target.empty() && target[0] == '/' ? target : (dir == "/" ? "" : dir) + "/" + target;
    }
}

} // namespace big5conv
