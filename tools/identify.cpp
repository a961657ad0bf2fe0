#include "tools/identify.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "host/gi_host.h"
#include "tools/big5_variants.h"
#include "tools/failure.h"

namespace big5conv {

namespace {

constexpr size_t block_size = 1 << 16;
constexpr size_t failed = static_cast<size_t>(-1);
// The bytes shown of an illegal sequence of `code_set` at p: for UTF-8 as
// many as its first byte says, for a Big5 variant two from a byte 81-FE
// on, else one.
size_t shown_bytes(const char *code_set, const char *p, size_t left)
{
    const auto b = static_cast<unsigned char>(p[0]);
    const size_t n = std::strcmp(code_set, "UTF-8") == 0 ? (b < 0xC2 || b > 0xF4 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4)
                     : b >= 0x81 && b <= 0xFE                ? 2
                                                             : 1;
    return std::min(n, left);
}

using conversion = std::unique_ptr<gi_host_conv, void (*)(gi_host_conv *)>;

// One code set reading a text block by block: the bytes of a character cut
// by the end of a block wait for the next.
class reading {
public:
    reading(const char *name, conversion cv) : name_(name), cv_(std::move(cv)) {}

    const char *name() const { return name_; }
    bool failed_already() const { return failure_.has_value(); }
    const std::string &failure() const { return *failure_; }

    // Reads the block that stands at byte offset base of the text.
    void read(const char *data, size_t len, uint64_t base)
    {
        if (failure_) return;
        pending_.append(data, len);
        const char *p = pending_.data();
        size_t left = pending_.size();
        const uint64_t start = base + len - pending_.size();
        while (left > 0) {
            char *o = out_;
            size_t room = sizeof out_;
            if (gi_host_iconv(cv_.get(), &p, &left, &o, &room) != failed || errno == E2BIG) continue;
            if (errno != EINVAL) fail(p, left, start + static_cast<uint64_t>(p - pending_.data()));
            break;
        }
        pending_.erase(0, pending_.size() - left);
    }

    // The end of the text: a character cut short there is a failure.
    void end(uint64_t size)
    {
        if (!failure_ && !pending_.empty()) fail(pending_.data(), pending_.size(), size - pending_.size());
    }

private:
    void fail(const char *p, size_t left, uint64_t offset)
    {
        failure_ = hex_bytes(p, shown_bytes(name_, p, left)) + " at byte offset " + std::to_string(offset);
    }

    const char *name_;
    conversion cv_;
    std::string pending_;
    std::optional<std::string> failure_;
    char out_[block_size];
};

// Every code set of identified_code_sets that has its module.
std::vector<std::unique_ptr<reading>> open_readings()
{
    std::vector<std::unique_ptr<reading>> r;
    for (const reader_code_set &c : identified_code_sets) {
        conversion cv(gi_host_open(c.name, c.to, 0), gi_host_close);
        if (cv) r.push_back(std::make_unique<reading>(c.name, std::move(cv)));
    }
    return r;
}

// The line for one file; throws a failure when it cannot be read.
std::string identify(const std::string &path, bool verbose, bool &named)
{
    const int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw io_failure(path, "cannot open", errno);
    const std::vector<std::unique_ptr<reading>> readings = open_readings();
    std::vector<char> block(block_size);
    uint64_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            if (fd != 0) close(fd);
            throw io_failure(path, "read error", err);
        }
        if (n == 0) break;
        for (const auto &r : readings) r->read(block.data(), static_cast<size_t>(n), size);
        size += static_cast<uint64_t>(n);
    }
    if (fd != 0) close(fd);
    std::string names, failures;
    for (const auto &r : readings) {
        r->end(size);
        if (!r->failed_already())
            names += std::string(names.empty() ? "" : ",") + r->name();
        else if (verbose)
            failures += std::string("\t") + r->name() + ": " + r->failure();
    }
    named = !names.empty();
    return path + "\t" + names + failures + "\n";
}

} // namespace

int identify_files(const std::vector<std::string> &paths, bool verbose)
{
    int status = 0;
    for (const std::string &path : paths) {
        bool named = false;
        try {
            const std::string line = identify(path, verbose, named);
            std::fputs(line.c_str(), stdout);
        } catch (const failure &e) {
            std::fprintf(stderr, "big5conv: %s\n", e.what());
        }
        if (!named) status = 1;
    }
    if (std::fflush(stdout) != 0) throw io_failure("standard output", "write error", errno);
    return status;
}

} // namespace big5conv
