#include "tools/parallel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "generic_iconv/iconv_common.h"
#include "tools/char_boundary.h"
#include "tools/failure.h"
#include "tools/input_map.h"
#include "tools/parts.h"
#include "tools/thread_count.h"

namespace big5conv {

namespace {

#ifdef BIG5CONV_CHUNK_SIZE
// A copy for the tests: parts of this many bytes (a multiple of 4), so that
// small files have many cuts.
constexpr uint64_t min_chunk = BIG5CONV_CHUNK_SIZE;
constexpr uint64_t max_chunk = BIG5CONV_CHUNK_SIZE;
constexpr uint64_t chunk_unit = 4;
static_assert(BIG5CONV_CHUNK_SIZE % 4 == 0 && BIG5CONV_CHUNK_SIZE >= 16);
#else
// Parts small enough that a thread's output stays in its caches until it
// is written, large enough that a conversion call and a page fault or two
// are nothing beside them; a whole number of pages, and so of characters.
constexpr uint64_t min_chunk = uint64_t(1) << 18;
constexpr uint64_t max_chunk = uint64_t(1) << 20;
constexpr uint64_t chunk_unit = 4096;
#endif
// Where cuts are missing, a part takes in the next: a part longer than this
// many nominal parts, and the file is converted on one thread.
constexpr uint64_t max_parts_merged = 4;
// Parts converted ahead of the one being written, per thread: enough that
// the threads stay busy while the writer converts a part of its own or
// waits for a processor on a loaded machine, few enough that the blocks
// their output goes to are reused soon: the first write to a page of a
// block costs a page fault and clearing the page, which takes longer than
// converting the text that fills it.
constexpr size_t chunks_ahead_per_thread = 2;
// The mapped input that has been written is unmapped in steps of this many
// bytes, by the writer: each unmapping interrupts every processor that runs
// one of the threads (to flush its translations), so few large ones cost
// far less than one for each part, and the mapping never holds much more
// than this behind the parts being converted.
constexpr uint64_t release_step = uint64_t(64) << 20;
// With -j 0, each thread gets at least this much of the file: starting a
// thread and giving it memory must cost less than what it takes over (below
// 16 MiB, two threads are hardly faster than one).
constexpr uint64_t min_share = 8 * parallel_min_size;
// Parts per thread where the file has enough of them: far more parts than
// blocks, so that blocks are reused, and a thread that falls behind holds
// up the others for a small part only.
constexpr uint64_t chunks_per_thread = 16;

constexpr size_t failed = static_cast<size_t>(-1);

conversion_ptr open_conversion(const parallel_plan &plan)
{
    conversion_ptr cv(gi_host_open(plan.from.c_str(), plan.to.c_str(), plan.flags), gi_host_close);
    if (!cv) throw failure("cannot convert from " + plan.from + " to " + plan.to + ": " + gi_host_last_error());
    return cv;
}

uint64_t chunk_size(uint64_t size, unsigned threads)
{
    return std::clamp<uint64_t>(size / (uint64_t(threads) * chunks_per_thread), min_chunk, max_chunk) / chunk_unit *
           chunk_unit;
}

void read_at(int fd, char *data, size_t len, uint64_t offset, const std::string &name)
{
    while (len > 0) {
        const ssize_t n = pread(fd, data, len, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw io_failure(name, "read error", errno);
        if (n == 0) throw failure(name + ": the file became shorter while it was read");
        data += n;
        len -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

// The memory that parts are converted into, blocks of one size taken and
// given back: one mapping made before the threads start, so that the
// threads take no lock of the allocator or of the address space for it, and
// a block's pages are faulted in once and then reused. Not thread-safe: the
// job guards it.
class block_pool {
public:
    block_pool(size_t count, size_t size) : size_(size)
    {
        void *p = mmap(nullptr, count * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<char *>(p);
        length_ = count * size;
        for (size_t i = count; i-- > 0;) free_.push_back(base_ + i * size);
    }
    block_pool(const block_pool &) = delete;
    block_pool &operator=(const block_pool &) = delete;
    ~block_pool() { munmap(base_, length_); }

    size_t block_size() const { return size_; }
    // A block, or nullptr when all are taken.
    char *take()
    {
        if (free_.empty()) return nullptr;
        char *b = free_.back();
        free_.pop_back();
        return b;
    }
    void give_back(char *b) { free_.push_back(b); }

private:
    size_t size_;
    char *base_ = nullptr;
    size_t length_ = 0;
    std::vector<char *> free_;
};

struct chunk {
    uint64_t offset = 0;  // in the span
    size_t len = 0;
    uint64_t seen = 0;    // the end of the bytes that its end was chosen by (at or after offset + len)
    bool done = false;
    // The output: the first `used` bytes of the block out, or else all of
    // spilled (for a part whose output did not fit into a block).
    char *out = nullptr;
    size_t used = 0;
    std::string spilled;
    std::exception_ptr error;
};

// The parts and who works on which; everything is guarded by mutex.
class job {
public:
    job(std::vector<chunk> chunks, size_t ahead, size_t block_size)
        : chunks_(std::move(chunks)), limit_(chunks_.size()), ahead_(std::min(ahead, chunks_.size())),
          blocks_(ahead_, block_size)
    {
    }

    size_t size() const { return chunks_.size(); }
    size_t block_size() const { return blocks_.block_size(); }

    // The next part to convert, or nothing when there is no more to do.
    std::optional<size_t> take()
    {
        std::unique_lock lock(mutex_);
        more_.wait(lock, [&] { return stop_ || next_ >= limit_ || next_ < written_ + ahead_; });
        if (stop_ || next_ >= limit_) return std::nullopt;
        return next_++;
    }

    // For the writer: the next part to convert if there is one to take now
    // and part k is not converted yet.
    std::optional<size_t> take_before(size_t k)
    {
        std::lock_guard lock(mutex_);
        if (chunks_[k].done || stop_ || next_ >= limit_ || next_ >= written_ + ahead_) return std::nullopt;
        return next_++;
    }

    uint64_t offset_of(size_t k) const { return chunks_[k].offset; }
    size_t len_of(size_t k) const { return chunks_[k].len; }
    uint64_t seen_of(size_t k) const { return chunks_[k].seen; }

    // A block for the output of a part. There is one for every part that
    // may be taken and not yet written.
    char *block()
    {
        std::lock_guard lock(mutex_);
        char *b = blocks_.take();
        if (b == nullptr) throw std::logic_error("more parts taken than there are blocks");
        return b;
    }

    // Part k is converted into c's output. After a failure, no part after
    // it is started: its output would never be written.
    void finish(size_t k, chunk &&c)
    {
        const bool error = c.error != nullptr;
        {
            std::lock_guard lock(mutex_);
            chunks_[k] = std::move(c);
            chunks_[k].done = true;
            if (error) limit_ = std::min(limit_, k + 1);
            if (k != awaited_) k = none;
        }
        // Only the writer waits for a part, and only for one.
        if (k != none) done_.notify_one();
        if (error) more_.notify_all();
    }

    // Waits for part k, calling idle now and then, and lets write write
    // its output; the part's block is then free for another part.
    template <typename Idle, typename Write>
    void collect(size_t k, const Idle &idle, const Write &write)
    {
        chunk c;
        {
            std::unique_lock lock(mutex_);
            awaited_ = k;
            while (!chunks_[k].done) {
                done_.wait_for(lock, progress::interval);
                idle();
            }
            awaited_ = none;
            c = std::move(chunks_[k]);
        }
        write(c);
        {
            std::lock_guard lock(mutex_);
            written_ = k + 1;
            if (c.out) blocks_.give_back(c.out);
        }
        // One more part may be taken: one thread waiting to take one.
        more_.notify_one();
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        more_.notify_all();
    }

private:
    static constexpr size_t none = static_cast<size_t>(-1);

    std::mutex mutex_;
    std::condition_variable more_;  // a part may be taken
    std::condition_variable done_;  // the part the writer waits for is converted
    std::vector<chunk> chunks_;
    size_t next_ = 0;        // the next part to take
    size_t written_ = 0;     // parts written by the writer
    size_t limit_;           // no part from here on is taken
    size_t ahead_;           // parts taken and not yet written, at most
    size_t awaited_ = none;  // the part the writer waits for
    bool stop_ = false;
    block_pool blocks_;
};

// Where the threads read the file: through a mapping, or with pread where
// the file cannot be mapped.
struct source {
    int fd;
    uint64_t start;
    const input_map *map;
    const std::string &name;
    uint64_t round;  // the bytes of the parts that all threads take at once
};

// One thread's conversion and its totals.
class worker {
public:
    worker(const parallel_plan &plan, conversion_ptr cv)
        : plan_(plan), cv_(std::move(cv)), unit_(plan.from == "UCS-4LE" ? 4 : 1)
    {
    }

    // Converts parts until there are none left, or one fails.
    void run(job &work, const source &in)
    {
        while (const std::optional<size_t> k = work.take())
            if (!convert(work, *k, in)) break;
    }

    // Converts part k; false when it failed (no later part is then taken).
    bool convert(job &work, size_t k, const source &in)
    {
        chunk c;
        c.offset = work.offset_of(k);
        c.len = work.len_of(k);
        c.seen = work.seen_of(k);
        try {
            c.out = work.block();
            const char *data = read(in, c.offset, c.len);
            if (plan_.chain)
                convert_chained(data, c, in.name);
            else if (!convert_whole(data, c, work.block_size()))
                convert_in_slices(data, c, in.name);
        } catch (...) {
            c.error = std::current_exception();
        }
        if (in.map && in.map->lost(c.offset, c.seen - c.offset)) {
            // Zeros may have stood in for the part, or for the bytes that
            // chose its end, whatever the conversion made of them: nothing
            // of it was read, as a read would have found.
            c.used = 0;
            c.spilled.clear();
            c.error = std::make_exception_ptr(failure(in.name + ": the file became shorter while it was read"));
        }
        const bool ok = c.error == nullptr;
        work.finish(k, std::move(c));
        return ok;
    }

    const counts &totals() const { return totals_; }

private:
    const char *read(const source &in, uint64_t offset, size_t len)
    {
        if (in.map) {
            // What this thread will read in the next round, from the disk
            // while it converts this part.
            in.map->prepare(offset + in.round, len);
            return in.map->data() + offset;
        }
        buffer_.resize(len);
        read_at(in.fd, buffer_.data(), len, in.start + offset, in.name);
        return buffer_.data();
    }

    // The part in one call straight into its block, and the end of the
    // text: what nearly every part takes. False, with the conversion
    // spoilt, when the output does not fit or the input fails.
    bool convert_whole(const char *data, chunk &c, size_t room)
    {
        const char *p = data;
        size_t left = c.len;
        char *o = c.out;
        const size_t r = gi_host_iconv(cv_.get(), &p, &left, &o, &room);
        if (r == failed || (r > 0 && plan_.stop_unmappable) ||
            gi_host_iconv(cv_.get(), nullptr, nullptr, &o, &room) == failed)
            return false;
        c.used = static_cast<size_t>(o - c.out);
        totals_.units_read += c.len / unit_;
        totals_.nonidentical_bytes += r;
        int transliterated = 0;
        if (gi_host_ctl(cv_.get(), GI_CTL_TAKE_TRANSLITERATED, &transliterated) == 0 && transliterated > 0)
            totals_.transliterated += static_cast<uint64_t>(transliterated);
        return true;
    }

    // The part again on a fresh conversion, in slices whose output always
    // fits, gathered in memory: a failure is reported where it stands, with
    // the output before it, as on one thread.
    void convert_in_slices(const char *data, chunk &c, const std::string &name)
    {
        c.used = 0;
        cv_ = open_conversion(plan_);
        output_buffer mem(slices_buffer);
        text_converter converter(cv_.get(), plan_.from, "", illegal_action::fail, mem);
        gather(converter, mem, data, c, name);
    }

    // A part of a chained conversion, on halves of its own, gathered in
    // memory; a part after the first without the output's preamble.
    void convert_chained(const char *data, chunk &c, const std::string &name)
    {
        const chain_plan &chain = *plan_.chain;
        const chain_halves halves = chain.open();
        if (c.offset > 0 && halves.output) halves.output->skip_preamble();
        output_buffer mem(slices_buffer);
        text_converter converter(halves.input.get(), chain.source, chain.decoded, chain.illegal, mem, nullptr,
                                 halves.output.get());
        if (chain.escape_unmappable) converter.escape_unmappable();
        gather(converter, mem, data, c, name);
    }

    // The part converted by converter into mem, as one thread converts it:
    // the output, also that before a failure, in c.spilled.
    void gather(text_converter &converter, output_buffer &mem, const char *data, chunk &c, const std::string &name)
    {
        if (plan_.stop_unmappable) converter.stop_at_unmappable(plan_.to, false);
        if (!plan_.chain && writes_pairs(plan_.to)) converter.holds_pair_letters();
        if (plan_.drop_illegal_noted) converter.drop_illegal_noted();
        try {
            converter.convert_block(data, c.len, name, c.offset);
        } catch (...) {
            c.spilled = mem.take_memory();
            totals_ += converter.totals();
            throw;
        }
        c.spilled = mem.take_memory();
        totals_ += converter.totals();
    }

    static constexpr size_t slices_buffer = size_t(1) << 16;

    const parallel_plan &plan_;
    conversion_ptr cv_;
    size_t unit_;               // bytes of a character of the source where they are fixed, else 1
    std::vector<char> buffer_;  // the part read, where the file is not mapped
    counts totals_;
};

// The parts of the file: those of the len bytes of text of `code_set` in
// the span that starts at byte start of fd (mapped as map, if it could
// be), cut as cut_into_parts cuts them.
std::vector<chunk> cut_file(const std::string &code_set, int fd, uint64_t start, const input_map *map, uint64_t len,
                            uint64_t step, bool keep_pairs)
{
    std::vector<char> window;
    const auto bytes_at = [&](uint64_t lo, size_t n) -> const char * {
        if (map) return map->data() + lo;
        window.resize(n);
        try {
            read_at(fd, window.data(), n, start + lo, "");
        } catch (const failure &) {
            return nullptr;
        }
        return window.data();
    };
    std::vector<chunk> chunks;
    for (const part &p : cut_into_parts(code_set, len, step, bytes_at, keep_pairs)) {
        chunk c;
        c.offset = p.offset;
        c.len = p.len;
        c.seen = p.seen;
        chunks.push_back(std::move(c));
    }
    return chunks;
}

// The bytes of output per byte of input that ordinary text may take
// (escapes of illegal input take more; such a part is converted again in
// slices): a UCS-4 character takes at most 4 bytes in any of the code sets;
// from UTF-8 or Big5 a byte may become a UCS-4 character, and otherwise
// takes at most 2 (a Big5 character 3 bytes of UTF-8).
size_t growth(const std::string &from, const std::string &to)
{
    if (from == "UCS-4LE") return 1;
    return to == "UCS-4LE" ? 4 : 2;
}

#ifdef BIG5CONV_INPUT_FAULTS
// For the tests of a file that shrinks while it is converted and of a SIGBUS
// that does not come from reading it: what the environment variable
// BIG5CONV_TEST_INPUT_FAULT asks for ("shrink": the file is cut to a little
// more than half; "signal": SIGBUS is raised), once the file is mapped and
// before anything is read. Only the tests build this in.
void inject_input_fault(int fd, const file_span &span)
{
    const char *what = std::getenv("BIG5CONV_TEST_INPUT_FAULT");
    if (what == nullptr) return;
    if (std::strcmp(what, "shrink") == 0) {
        const int w = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC);
        if (w < 0 || ftruncate(w, static_cast<off_t>(span.start + span.size / 2 + 1000)) != 0) std::abort();
        close(w);
    } else if (std::strcmp(what, "signal") == 0) {
        raise(SIGBUS);
    }
}
#endif

} // namespace

bool reads_in_parts(const std::string &code_set)
{
    return code_set == "UCS-4LE" || code_set == "UTF-8" || code_set == "BIG5" || code_set == "CP950" ||
           code_set == "BIG5-HKSCS";
}

bool converts_in_parts(const std::string &from, const std::string &to)
{
    return reads_in_parts(from) && reads_in_parts(to);
}

std::optional<file_span> parallel_input(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0 || start > st.st_size) return std::nullopt;
    const file_span span{static_cast<uint64_t>(start), static_cast<uint64_t>(st.st_size - start)};
    if (span.size < parallel_min_size) return std::nullopt;
    return span;
}

unsigned threads_for(unsigned jobs, uint64_t size)
{
    if (jobs != 0) return jobs;
    return automatic_threads(allowed_processors(), size, min_share);
}

std::optional<parallel_result> convert_in_parallel(const parallel_plan &plan, int fd, file_span span,
                                                   const std::string &name, output_buffer &out, progress &meter)
{
    const uint64_t size = span.size;
    const uint64_t unit = plan.from == "UCS-4LE" ? 4 : 1;
    const uint64_t whole = size / unit * unit;
    const uint64_t step = chunk_size(whole, plan.threads);
    const std::unique_ptr<input_map> map = input_map::open(fd, span.start, whole);
#ifdef BIG5CONV_INPUT_FAULTS
    inject_input_fault(fd, span);
#endif
    std::vector<chunk> chunks = cut_file(plan.from, fd, span.start, map.get(), whole, step, writes_pairs(plan.to));
    size_t longest = 0;
    for (const chunk &c : chunks) longest = std::max(longest, c.len);
    if (longest > max_parts_merged * step) return std::nullopt;
    const auto threads = static_cast<unsigned>(std::min<size_t>(plan.threads, chunks.size()));

    std::vector<std::unique_ptr<worker>> workers;
    for (unsigned i = 0; i < threads; ++i)
        workers.push_back(std::make_unique<worker>(
            plan, plan.chain ? conversion_ptr(nullptr, gi_host_close) : open_conversion(plan)));
    const source in{fd, span.start, map.get(), name, step * threads};
    job work(std::move(chunks), size_t(threads) * chunks_ahead_per_thread, longest * growth(plan.from, plan.to));

    std::vector<std::thread> running;
    // Whatever ends this function, the threads are stopped and joined
    // before the mapping goes.
    struct joiner {
        job &work;
        std::vector<std::thread> &running;
        void join()
        {
            for (std::thread &t : running)
                if (t.joinable()) t.join();
        }
        ~joiner()
        {
            work.stop();
            join();
        }
    } joined{work, running};
    // This thread is the first worker, and the writer.
    for (unsigned i = 1; i < threads; ++i) running.emplace_back([&, i] { workers[i]->run(work, in); });

    uint64_t released = 0;  // the input before this is unmapped
    for (size_t k = 0; k < work.size(); ++k) {
        // While part k is not ready, this thread converts another.
        while (const std::optional<size_t> j = work.take_before(k)) workers[0]->convert(work, *j, in);
        work.collect(k, [&] { meter.tick(); }, [&](const chunk &c) {
            const char *data = c.used != 0 ? c.out : c.spilled.data();
            const size_t len = c.used != 0 ? c.used : c.spilled.size();
            if (c.error) {
                // As on one thread: the output before the failure is
                // written, if it can be, and the failure is what is
                // reported.
                try {
                    out.write_out(data, len);
                } catch (const failure &) {
                }
                std::rethrow_exception(c.error);
            }
            out.write_out(data, len);
            meter.advance(c.len);
            if (map && c.offset + c.len - released >= release_step) {
                map->release(released, static_cast<size_t>(c.offset + c.len - released));
                released = c.offset + c.len;
            }
        });
    }
    joined.join();
    lseek(fd, static_cast<off_t>(span.start + size), SEEK_SET);

    parallel_result result;
    for (const auto &w : workers) result.totals += w->totals();
    result.chunks = work.size();
    result.threads = threads;
    if (whole != size) throw incomplete_at_end(name, whole);
    return result;
}

} // namespace big5conv
