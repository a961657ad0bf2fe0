// A file for the converted text that has no name until the run has
// succeeded: an unnamed file (O_TMPFILE) where the file system has them,
// else a file with a short hidden name that is removed on every way out,
// a fatal signal included.
#ifndef TOOLS_TEMPORARY_FILE_H
#define TOOLS_TEMPORARY_FILE_H

#include <sys/types.h>

#include <memory>
#include <string>

namespace big5conv {

class temporary_file {
public:
    // A new file in the directory `dir` (a descriptor), with the
    // permissions `mode` less the umask; nullptr with errno set when it
    // cannot be made there.
    static std::unique_ptr<temporary_file> create(int dir, mode_t mode);
    temporary_file(const temporary_file &) = delete;
    temporary_file &operator=(const temporary_file &) = delete;
    // Closes the file; one that was never given a name is gone with it.
    ~temporary_file();

    int fd() const { return fd_; }
    // Gives the file the name `name` in its directory, in one step that
    // replaces whatever had that name; 0, or the errno of the failure (the
    // file is then as before).
    int give_name(const char *name);
    // A file that is only read back: a hidden name it has is removed now.
    void drop_name();

private:
    temporary_file(int dir, int fd, std::string name) : dir_(dir), fd_(fd), name_(std::move(name)) {}
    int link_as(const char *name);

    int dir_;
    int fd_;
    std::string name_;  // empty: the file has no name
};

} // namespace big5conv

#endif
