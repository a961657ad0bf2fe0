// Where the converted text goes: a fixed-size buffer written out to a file
// descriptor, or gathered in memory. A pipe that a large text is written to
// is asked to hold 1 MiB first, so that the writer does not wait for the
// reader at every 64 KiB (a pipe that a user's limit keeps narrow stays so).
#ifndef TOOLS_OUTPUT_H
#define TOOLS_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace big5conv {

// The bytes of the output buffer for fd, where each read asks for
// read_size: 16 times that for a pipe, whose reader is then woken less
// often, else 4 times (larger writes into a file were slower where measured:
// its page cache takes larger blocks of memory for them, which a virtual
// machine may first have to get back from its host).
size_t output_capacity(int fd, size_t read_size);

class output_buffer {
public:
    output_buffer(int fd, std::string name, size_t capacity);
    // A buffer whose flush appends to memory instead, to be taken with
    // take_memory().
    explicit output_buffer(size_t capacity);

    char *pos() { return buf_.get() + used_; }
    size_t room() const { return capacity_ - used_; }
    size_t used() const { return used_; }
    size_t capacity() const { return capacity_; }
    // The conversion wrote up to p.
    void advance_to(const char *p) { used_ = static_cast<size_t>(p - buf_.get()); }
    // Writes out what the buffer holds; throws a failure on a write error.
    void flush();
    // Writes out what the buffer holds, then len bytes from data.
    void write_out(const char *data, size_t len);
    // For a buffer in memory: everything flushed and held so far, which the
    // buffer then no longer holds.
    std::string take_memory();
    // For a buffer in memory: gather from now on in m, emptied (its
    // capacity is reused).
    void use_memory(std::string m);
    // Doubles the buffer, for a single character whose output does not fit
    // into an empty buffer.
    void grow();
    uint64_t bytes_written() const { return written_; }
    const std::string &name() const { return name_; }

private:
    void write_all(const char *data, size_t len);

    int fd_;  // -1: the buffer is flushed to memory_
    std::string name_;
    // Not cleared: a page of it is first touched when the text reaches it.
    std::unique_ptr<char[]> buf_;
    size_t capacity_;
    size_t used_ = 0;
    bool widened_ = false;  // widen_pipe has been tried on fd_
    uint64_t written_ = 0;
    std::string memory_;
};

} // namespace big5conv

#endif
