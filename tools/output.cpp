/*
 * Passes on converted text that callers place at pos() and mark with advance_to(). Every way out
 * ends in write_all(), which writes to the descriptor or, when fd_ is negative, appends to
 * memory_.
 */
#include "tools/output.h"

#include <unistd.h>

#include <cerrno>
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
    // write() may take fewer bytes than asked, so data and len move on by what it took.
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
