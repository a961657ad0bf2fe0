// Where the converted text goes: a fixed-size buffer written out to a file
// descriptor, or gathered in memory.
#ifndef TOOLS_OUTPUT_H
#define TOOLS_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace big5conv {

class output_buffer {
public:
    output_buffer(int fd, std::string name, size_t capacity);
    // A buffer whose flush appends to memory instead, to be taken with
    // take_memory().
    explicit output_buffer(size_t capacity);

    char *pos() { return buf_.data() + used_; }
    size_t room() const { return buf_.size() - used_; }
    size_t used() const { return used_; }
    size_t capacity() const { return buf_.size(); }
    // The conversion wrote up to p.
    void advance_to(const char *p) { used_ = static_cast<size_t>(p - buf_.data()); }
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
    void grow() { buf_.resize(buf_.size() * 2); }
    uint64_t bytes_written() const { return written_; }
    const std::string &name() const { return name_; }

private:
    void write_all(const char *data, size_t len);

    int fd_;  // -1: the buffer is flushed to memory_
    std::string name_;
    std::vector<char> buf_;
    size_t used_ = 0;
    uint64_t written_ = 0;
    std::string memory_;
};

} // namespace big5conv

#endif
