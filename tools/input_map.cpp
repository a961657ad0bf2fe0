#include "tools/input_map.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace big5conv {

namespace {

// What the SIGBUS handler knows: fixed storage, as a handler may use nothing
// else. The handler runs on the thread whose read faulted, while the mapping
// exists.
std::atomic<uintptr_t> guarded_begin{0};
std::atomic<uintptr_t> guarded_end{0};
// The lowest page replaced by zeros, or UINTPTR_MAX.
std::atomic<uintptr_t> lowest_lost{UINTPTR_MAX};
struct sigaction before_ours {};
uintptr_t page_size = 4096;
std::atomic<bool> in_use{false};

static_assert(std::atomic<uintptr_t>::is_always_lock_free, "the handler needs lock-free atomics");

// A SIGBUS that is not a page of the input gone: what would have happened
// without our handler.
void pass_on(int sig, siginfo_t *info, void *context)
{
    const bool sent = info->si_code <= 0;  // by kill() or the like, not by a fault
    if (before_ours.sa_flags & SA_SIGINFO) {
        before_ours.sa_sigaction(sig, info, context);
        return;
    }
    if (before_ours.sa_handler == SIG_IGN && sent) return;
    if (before_ours.sa_handler != SIG_DFL && before_ours.sa_handler != SIG_IGN) {
        before_ours.sa_handler(sig);
        return;
    }
    // The default action: a fault recurs when the read is tried again, and
    // a sent signal is delivered again once this handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    if (sent) raise(sig);
}

extern "C" void replace_lost_page(int sig, siginfo_t *info, void *context)
{
    const auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code > 0 && addr >= guarded_begin.load() && addr < guarded_end.load()) {
        const uintptr_t page = addr & ~(page_size - 1);
        // Noted before the page is replaced, so that a thread that reads
        // the zeros finds the note when it asks.
        uintptr_t low = lowest_lost.load();
        while (page < low && !lowest_lost.compare_exchange_weak(low, page)) {
        }
        // mmap is a plain system call, safe in a handler on Linux.
        if (mmap(reinterpret_cast<void *>(page), page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) != MAP_FAILED)
            return;
    }
    pass_on(sig, info, context);
}

} // namespace

std::unique_ptr<input_map> input_map::open(int fd, uint64_t start, uint64_t size)
{
    const long ps = sysconf(_SC_PAGESIZE);
    if (ps <= 0 || size == 0) return nullptr;
    page_size = static_cast<uintptr_t>(ps);
    const uint64_t from = start / page_size * page_size;
    const uint64_t length = size + (start - from);
    if (length > SIZE_MAX || from > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    if (in_use.exchange(true)) return nullptr;
    void *base = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, static_cast<off_t>(from));
    if (base == MAP_FAILED) {
        in_use = false;
        return nullptr;
    }
    // Each part is read from start to end.
    madvise(base, static_cast<size_t>(length), MADV_SEQUENTIAL);
    auto *b = static_cast<char *>(base);
    return std::unique_ptr<input_map>(new input_map(fd, start, b, static_cast<size_t>(length), b + (start - from)));
}

input_map::input_map(int fd, uint64_t start, char *base, size_t mapped, const char *data)
    : fd_(fd), start_(start), base_(base), mapped_(mapped), data_(data)
{
    lowest_lost = UINTPTR_MAX;
    guarded_begin = reinterpret_cast<uintptr_t>(base_);
    guarded_end = reinterpret_cast<uintptr_t>(base_) + mapped_;
    struct sigaction ours {};
    ours.sa_sigaction = replace_lost_page;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGBUS, nullptr, &before_ours);
    previous_ = before_ours;
    sigaction(SIGBUS, &ours, nullptr);
}

input_map::~input_map()
{
    guarded_begin = 0;
    guarded_end = 0;
    sigaction(SIGBUS, &previous_, nullptr);
    munmap(base_, mapped_);
    in_use = false;
}

void input_map::prepare(uint64_t offset, size_t len) const
{
    // offset may lie past the end: then there is nothing to read.
    const uintptr_t end = reinterpret_cast<uintptr_t>(base_) + mapped_;
    const uintptr_t at = reinterpret_cast<uintptr_t>(data_) + offset;
    const uintptr_t from = at / page_size * page_size;
    const uintptr_t to = std::min(at + len, end);
    if (from >= to) return;
    // A file in the page cache has nothing to read: asking the kernel would
    // only walk its pages. The last page stands for the rest.
    unsigned char resident = 0;
    const uintptr_t last = (to - 1) / page_size * page_size;
    if (mincore(reinterpret_cast<void *>(last), page_size, &resident) == 0 && (resident & 1) != 0) return;
    madvise(reinterpret_cast<void *>(from), to - from, MADV_WILLNEED);
}

void input_map::release(uint64_t offset, size_t len) const
{
    const auto from = (reinterpret_cast<uintptr_t>(data_ + offset) + page_size - 1) / page_size * page_size;
    const auto to = reinterpret_cast<uintptr_t>(data_ + offset + len) / page_size * page_size;
    if (from < to) madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

bool input_map::lost(uint64_t offset, size_t len) const
{
    const uint64_t end = offset + len;
    if (lowest_lost.load() < reinterpret_cast<uintptr_t>(data_ + end)) return true;
    struct stat st;
    return fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < start_ + end;
}

} // namespace big5conv
