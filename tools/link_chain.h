// Where a chain of symbolic links leads: the name at its end, so that the
// file there can be replaced while the links stay, or the open file of this
// process that a name such as /dev/stdout stands for.
#ifndef TOOLS_LINK_CHAIN_H
#define TOOLS_LINK_CHAIN_H

#include <sys/stat.h>

#include <string>

namespace big5conv {

struct link_end {
    // >= 0: the name is this process's open file descriptor (/dev/stdout,
    // /dev/fd/N, /proc/self/fd/N).
    int descriptor = -1;
    // The chain reaches a link in /proc other than this process's file
    // descriptors (another process's open file, its cwd): such a link stands
    // for an open file, not for a name, and `path` is empty.
    bool through_proc = false;
    // Otherwise the name at the end of the chain, which is not a link, and
    // whether something has that name (then `st` is its status).
    std::string path;
    bool exists = false;
    struct stat st {};
};

// Follows `name` link by link, as the kernel would. A link in a sticky
// directory that others may write is followed only if it belongs to the
// caller or to the directory's owner, so that no one can lead the converter
// to a file it did not name. 0, or the errno of the failure.
int follow_links(const std::string &name, link_end &end);

inline bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory part and the last part of a name ("." for a name without
// a slash).
std::string directory_of(const std::string &path);
std::string last_part_of(const std::string &path);

} // namespace big5conv

#endif
