/*
 * Decides in the constructor how the output will reach its target, and carries that out in
 * commit(). The constructor follows the links, compares their end with what stat() finds, and sets
 * way_; unless the target is streamed, the text gathers in text_ in the meantime. commit() then
 * gives that file the target's name or copies its bytes over the old file. A replacement that is
 * refused at the last moment falls back to the copy, which works because text_ still holds the
 * whole text.
 */
#include "tools/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/failure.h"
#include "tools/link_chain.h"

namespace big5conv {
namespace {

constexpr mode_t special_bits = S_ISUID | S_ISGID | S_ISVTX;

// Gives the new file the old one's owner and group; false where the
// process may not.
bool take_owner(int fd, const struct stat &old)
{
    struct stat now;
    if (fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
    return fchown(fd, old.st_uid, old.st_gid) == 0;
}

void close_if_open(int &fd)
{
    if (fd >= 0) close(fd);
    // Marks the descriptor as gone, so that a second call does not close a number that may since
    // have been reused.
    fd = -1;
}

} // namespace

output_file::output_file(const std::string &name) : name_(name)
{
    link_end end;
    if (const int err = follow_links(name, end); err != 0) throw io_failure(name, "cannot open for writing", err);
    if (end.descriptor >= 0) {
        // Written as the descriptor is, at its offset and with its flags.
        const int flags = fcntl(end.descriptor, F_GETFL);
        // A descriptor open only for reading is refused here, before any text is converted, with
        // the error that a write to it would give.
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) throw io_failure(name, "cannot open for writing", EBADF);
        // A duplicate, so that closing target_ leaves the caller's descriptor open; numbered from
        // 3 so that it does not take the place of a closed standard stream.
        target_ = fcntl(end.descriptor, F_DUPFD_CLOEXEC, 3);
        if (target_ < 0) throw io_failure(name, "cannot open for writing", errno);
        return;
    }
    struct stat st;
    if (stat(name.c_str(), &st) != 0) {
        // Only a chain that itself ended at a missing name may lead to a new file. If the walk
        // found a file that stat() no longer finds, the name changed in between; through /proc,
        // there is no path to create.
        if (errno != ENOENT || end.exists || end.through_proc)
            throw io_failure(name, "cannot open for writing", errno);
        open_new(end.path);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        // No O_CREAT or O_TRUNC, since the target exists and is no regular file; O_NOCTTY keeps a
        // terminal from becoming the controlling one. way_ keeps its default, stream.
        target_ = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (target_ < 0) throw io_failure(name, "cannot open for writing", errno);
        return;
    }
    if (end.through_proc || !end.exists || !same_file(end.st, st)) {
        // An open file rather than a name (another process's, in /proc), or
        // a name that no longer leads where its links do: written over in
        // place.
        const int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw io_failure(name, "cannot open for writing", errno);
        write_over_later(fd);
        return;
    }
    open_regular(end, st);
}

output_file::~output_file()
{
    // Done by hand because members are destroyed only after this body, when the directory that the
    // temporary file was created in would already be closed.
    text_.reset();
    close_if_open(target_);
    close_if_open(dir_);
    close_if_open(gather_dir_);
}

void output_file::open_directory_of(const std::string &path, const char *what)
{
    // The directory is held open so that later steps act in this one, even if its path comes to
    // lead elsewhere. O_PATH needs no read permission on it.
    dir_ = open(directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) throw io_failure(name_, what, errno);
    base_ = last_part_of(path);
}

int output_file::open_target() const
{
    // base_ was the end of the links; if a link has taken its place since, O_NOFOLLOW makes the
    // open fail instead of following it.
    const int fd = openat(dir_, base_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw io_failure(name_, "cannot open for writing", errno);
    return fd;
}

void output_file::open_new(const std::string &path)
{
    open_directory_of(path, "cannot create");
    if (base_.empty()) throw io_failure(name_, "cannot create", EISDIR);
    text_ = temporary_file::create(dir_, 0666);
    if (!text_) throw io_failure(name_, "cannot create", errno);
    way_ = way::create;
}

void output_file::open_regular(const link_end &end, const struct stat &st)
{
    open_directory_of(end.path, "cannot open for writing");
    old_ = st;
    // Root may write any file, as opening it for writing would allow.
    if (faccessat(dir_, base_.c_str(), W_OK, AT_EACCESS) != 0) throw io_failure(name_, "cannot open for writing", errno);
    // Giving the name to a new file would leave the other hard links with the old contents, so the
    // shared file itself is written over.
    if (st.st_nlink > 1) {
        write_over_later(open_target());
        return;
    }
    // Created with 0600 because the old file may be private; commit() sets the final permissions
    // once the text is complete.
    text_ = temporary_file::create(dir_, 0600);
    if (!text_) {
        const int err = errno;
        // These errors mean that the directory does not admit a new file, though the old one may
        // still be written. Others, such as a full disk, are reported.
        if (err != EACCES && err != EPERM && err != EROFS)
            throw io_failure(name_, "cannot create a temporary file", err);
        write_over_later(open_target());
        return;
    }
    if (!take_owner(text_->fd(), st)) {
        // text_ already exists here, and write_over_later() keeps it as the place to gather the
        // text.
        write_over_later(open_target());
        return;
    }
    way_ = way::replace;
}

void output_file::write_over_later(int target)
{
    way_ = way::in_place;
    target_ = target;
    // Gathers beside the target if it can, and otherwise in the temporary directory. dir_ is still
    // -1 when the target was opened by its given name alone.
    if (!text_ && dir_ >= 0) text_ = temporary_file::create(dir_, 0600);
    if (!text_) {
        // secure_getenv() gives null in a set-user-ID program, so there the caller's TMPDIR is
        // ignored and P_tmpdir is used.
        const char *tmp = secure_getenv("TMPDIR");
        if (tmp == nullptr || *tmp == '\0') tmp = P_tmpdir;
        gather_dir_ = open(tmp, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (gather_dir_ >= 0) text_ = temporary_file::create(gather_dir_, 0600);
        if (!text_) throw io_failure(name_, std::string("cannot create a temporary file in ") + tmp, errno);
    }
    text_->drop_name();
}

void output_file::sync_text()
{
    if (fsync(text_->fd()) != 0) throw io_failure(name_, "write error", errno);
}

void output_file::commit()
{
    switch (way_) {
    case way::stream: {
        const int fd = target_;
        // Cleared before close() so that the destructor does not close it again if this throws. On
        // Linux the descriptor is released even when close() reports EINTR.
        target_ = -1;
        if (close(fd) != 0 && errno != EINTR) throw io_failure(name_, "write error", errno);
        return;
    }
    case way::create: {
        // The data is synced before the file gets its name, so that a crash does not leave the
        // name on a file whose contents were not stored.
        sync_text();
        if (const int err = text_->give_name(base_.c_str()); err != 0) throw io_failure(name_, "cannot create", err);
        return;
    }
    case way::replace: {
        // The mask keeps the nine permission bits: an old mode of 04755 becomes 0755. This comes
        // before give_name(), so the file appears under its name with its final mode.
        if (fchmod(text_->fd(), old_.st_mode & 0777) != 0) throw io_failure(name_, "cannot set permissions", errno);
        sync_text();
        const int err = text_->give_name(base_.c_str());
        if (err == 0) return;
        // A directory in which the file may be written but not replaced
        // (sticky, or append-only): written over in place.
        if (err != EPERM && err != EACCES && err != EBUSY) throw io_failure(name_, "cannot replace the file", err);
        target_ = open_target();
        write_in_place();
        return;
    }
    case way::in_place: write_in_place(); return;
    }
}

void output_file::write_in_place()
{
    struct stat st;
    if (fstat(target_, &st) != 0) throw io_failure(name_, "write error", errno);
    // As a replaced file would: no set-user-ID program with new contents.
    // Where the process may not change the mode, writing clears those bits.
    if (st.st_mode & special_bits) fchmod(target_, st.st_mode & 0777);
    std::vector<char> buf(size_t(1) << 20);
    off_t at = 0;
    for (;;) {
        // pread() takes its own offset, so it starts at byte 0 although writing the text left the
        // file's offset at the end.
        const ssize_t n = pread(text_->fd(), buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw io_failure(name_, "cannot read the converted text back", errno);
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = pwrite(target_, buf.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) throw io_failure(name_, "write error", errno);
            done += w;
        }
        at += n;
    }
    // Cuts off what remains of a longer old file: with 10 old bytes and 6 new ones, at is 6 and
    // the last 4 go.
    if (ftruncate(target_, at) != 0 || fsync(target_) != 0) throw io_failure(name_, "write error", errno);
    const int fd = target_;
    target_ = -1;
    if (close(fd) != 0 && errno != EINTR) throw io_failure(name_, "write error", errno);
}

} // namespace big5conv
