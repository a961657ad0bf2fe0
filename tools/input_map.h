// A part of a regular file read through a read-only mapping, so that the
// threads of a parallel conversion read the page cache in place instead of
// copying it into buffers of their own.
//
// A mapped file that another process truncates would end the process with
// SIGBUS at the first page past the new end. While an input_map exists, a
// handler for SIGBUS puts a page of zeros in place of each such page of the
// mapping, notes the lowest one, and lets the reading go on; the reader then
// asks lost() whether what it read may have come from such a page, and
// fails the part as the file having become shorter. A SIGBUS for any other
// address, or sent by another process, goes to the handler that was there
// before (or ends the process as it would have).
#ifndef TOOLS_INPUT_MAP_H
#define TOOLS_INPUT_MAP_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace big5conv {

class input_map {
public:
    // Maps size bytes of fd from offset start; nullptr where the file cannot
    // be mapped (the caller reads it instead). Only one input_map exists at
    // a time.
    static std::unique_ptr<input_map> open(int fd, uint64_t start, uint64_t size);
    input_map(const input_map &) = delete;
    input_map &operator=(const input_map &) = delete;
    ~input_map();

    // The byte at offset start of the file.
    const char *data() const { return data_; }
    // The len bytes at offset will be read soon: the kernel starts reading
    // them from the disk and maps what it holds, so that the reader takes
    // no page faults.
    void prepare(uint64_t offset, size_t len) const;
    // [offset, offset + len) has been read and will not be read again: its
    // whole pages are unmapped now, so that unmapping the whole at the end
    // has little left to do.
    void release(uint64_t offset, size_t len) const;
    // After reading [offset, offset + len): whether a page of zeros may have
    // stood in for a page that the file no longer had, or the file is now
    // shorter than offset + len. Either way what was read is not the file.
    bool lost(uint64_t offset, size_t len) const;

private:
    input_map(int fd, uint64_t start, char *base, size_t mapped, const char *data);

    int fd_;
    uint64_t start_;
    char *base_;        // the mapping, from the page that holds start
    size_t mapped_;     // its length
    const char *data_;  // start within it
    struct sigaction previous_ {};
};

} // namespace big5conv

#endif
