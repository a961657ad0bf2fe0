#include "tools/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/failure.h"

namespace big5conv {

namespace {

bool is_pipe(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Where fd is a pipe that holds less than 1 MiB, it is asked to hold 1 MiB;
// one that cannot be widened stays as it is.
void widen_pipe(int fd)
{
    constexpr int wide = 1 << 20;
    if (!is_pipe(fd)) return;
    const int now = fcntl(fd, F_GETPIPE_SZ);
    if (now >= 0 && now < wide) fcntl(fd, F_SETPIPE_SZ, wide);
}

} // namespace

size_t output_capacity(int fd, size_t read_size) { return (is_pipe(fd) ? 16 : 4) * read_size; }

output_buffer::output_buffer(int fd, std::string name, size_t capacity)
    : fd_(fd), name_(std::move(name)), buf_(new char[capacity]), capacity_(capacity)
{
}

output_buffer::output_buffer(size_t capacity) : fd_(-1), buf_(new char[capacity]), capacity_(capacity) {}

void output_buffer::grow()
{
    std::unique_ptr<char[]> bigger(new char[2 * capacity_]);
    std::memcpy(bigger.get(), buf_.get(), used_);
    buf_ = std::move(bigger);
    capacity_ *= 2;
}

void output_buffer::write_all(const char *data, size_t len)
{
    if (fd_ < 0) {
        memory_.append(data, len);
        written_ += len;
        return;
    }
    // A text of half a buffer or more: worth a wider pipe, which a small
    // one would only hold in the user's pipe limit for nothing.
    if (!widened_ && len >= capacity_ / 2) {
        widen_pipe(fd_);
        widened_ = true;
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
    write_all(buf_.get(), used_);
    used_ = 0;
}

void output_buffer::write_out(const char *data, size_t len)
{
    // The held bytes come first, or the output would be out of order.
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

} // namespace big5conv
