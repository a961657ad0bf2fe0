#include "tools/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/failure.h"

namespace big5conv {

output_buffer::output_buffer(int fd, std::string name, size_t capacity)
    : fd_(fd), name_(std::move(name)), buf_(capacity)
{
}

output_buffer::output_buffer(size_t capacity) : fd_(-1), buf_(capacity) {}

void output_buffer::write_all(const char *data, size_t len)
{
    if (fd_ < 0) {
        memory_.append(data, len);
        written_ += len;
        return;
    }
    while (len > 0) {
        ssize_t n = write(fd_, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw io_failure(name_, "write error", errno);
        data += n;
        len -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
}

void output_buffer::flush()
{
    write_all(buf_.data(), used_);
    used_ = 0;
}

void output_buffer::write_out(const char *data, size_t len)
{
    flush();
    write_all(data, len);
}

void output_buffer::use_memory(std::string m)
{
    m.clear();
    memory_ = std::move(m);
}

std::string output_buffer::take_memory()
{
    flush();
    std::string taken = std::move(memory_);
    memory_.clear();
    return taken;
}

namespace {

// The temporary file to remove if a signal stops the run; a fixed array, as
// the handler may use nothing else.
char pending_temp[PATH_MAX];
volatile sig_atomic_t pending = 0;

extern "C" void remove_pending_and_reraise(int sig)
{
    if (pending) unlink(pending_temp);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

replacing_file::replacing_file(const std::string &target) : target_(target)
{
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    temp_ = (dir == "/" ? "" : dir) + "/." + base + ".big5conv-XXXXXX";
    if (temp_.size() >= sizeof pending_temp) throw failure(target + ": the file name is too long");
    std::vector<char> name(temp_.begin(), temp_.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) throw io_failure(target, "cannot create a temporary file in " + dir, errno);
    temp_ = name.data();
    std::memcpy(pending_temp, name.data(), name.size());
    pending = 1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, remove_pending_and_reraise);
}

replacing_file::~replacing_file()
{
    if (done_) return;
    pending = 0;
    if (fd_ >= 0) close(fd_);
    unlink(temp_.c_str());
}

void replacing_file::commit()
{
    struct stat st;
    const mode_t mode = stat(target_.c_str(), &st) == 0 ? st.st_mode & 07777 : new_file_mode();
    if (fchmod(fd_, mode) != 0) throw io_failure(target_, "cannot set permissions", errno);
    if (fsync(fd_) != 0) throw io_failure(target_, "write error", errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw io_failure(target_, "write error", errno);
    if (rename(temp_.c_str(), target_.c_str()) != 0) throw io_failure(target_, "cannot replace the file", errno);
    pending = 0;
    done_ = true;
}

} // namespace big5conv
