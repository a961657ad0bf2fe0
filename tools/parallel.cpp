#include "tools/parallel.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/failure.h"

namespace big5conv {

namespace {

// Chunks small enough that a thread's input and output stay in its caches,
// and its buffers are few pages to touch.
constexpr uint64_t min_chunk = uint64_t(1) << 18;
constexpr uint64_t max_chunk = uint64_t(1) << 20;
// The output buffer of a thread: large enough that each conversion call
// takes a thousand characters or more.
constexpr size_t thread_output_buffer = size_t(1) << 20;
// Chunks converted ahead of the one being written, per thread: enough that
// the threads stay busy while the writing thread waits for a processor on a
// loaded machine, few enough to bound the memory held.
constexpr size_t chunks_ahead_per_thread = 8;

using conversion_ptr = std::unique_ptr<gi_host_conv, void (*)(gi_host_conv *)>;

// Some chunks for every thread, so that a slow one does not hold up the
// rest; each a whole number of characters.
uint64_t chunk_size(uint64_t size, unsigned threads)
{
    return std::clamp<uint64_t>(size / (uint64_t(threads) * 4), min_chunk, max_chunk) / 4 * 4;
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

struct chunk {
    uint64_t offset = 0;
    size_t len = 0;
    bool done = false;
    std::string output;
    std::exception_ptr error;
};

// The chunks and who works on which; everything is guarded by mutex.
class job {
public:
    job(std::vector<chunk> chunks, size_t ahead) : chunks_(std::move(chunks)), limit_(chunks_.size()), ahead_(ahead) {}

    size_t size() const { return chunks_.size(); }

    // The next chunk to convert, or nothing when there is no more to do.
    std::optional<size_t> take()
    {
        std::unique_lock lock(mutex_);
        more_.wait(lock, [&] { return stop_ || next_ >= limit_ || next_ < written_ + ahead_; });
        if (stop_ || next_ >= limit_) return std::nullopt;
        return next_++;
    }

    const chunk &at(size_t k) const { return chunks_[k]; }

    // Chunk k is converted. After a failure, no chunk after it is started:
    // its output would never be written.
    void finish(size_t k, std::string output, std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex_);
            chunk &c = chunks_[k];
            c.output = std::move(output);
            c.error = error;
            c.done = true;
            if (error) limit_ = std::min(limit_, k + 1);
        }
        done_.notify_all();
        if (error) more_.notify_all();
    }

    // Waits for chunk k, calling idle now and then, and takes its output.
    std::pair<std::string, std::exception_ptr> collect(size_t k, const auto &idle)
    {
        std::unique_lock lock(mutex_);
        while (!chunks_[k].done) {
            done_.wait_for(lock, progress::interval);
            idle();
        }
        written_ = k + 1;
        more_.notify_all();
        return {std::move(chunks_[k].output), chunks_[k].error};
    }

    // A buffer for the output of a chunk: one that held an output already
    // written, so that its memory is reused (fresh memory for every chunk
    // costs more than the conversion), or else a new one.
    std::string spare_buffer(size_t len)
    {
        std::string s;
        {
            std::lock_guard lock(mutex_);
            if (!spares_.empty()) {
                s = std::move(spares_.back());
                spares_.pop_back();
            }
        }
        // Big5 text takes at most as many bytes as UCS-4.
        s.reserve(len);
        return s;
    }

    void give_back(std::string buffer)
    {
        std::lock_guard lock(mutex_);
        spares_.push_back(std::move(buffer));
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
    std::mutex mutex_;
    std::condition_variable more_;  // a chunk may be taken
    std::condition_variable done_;  // a chunk is converted
    std::vector<chunk> chunks_;
    std::vector<std::string> spares_;
    size_t next_ = 0;     // the next chunk to take
    size_t written_ = 0;  // chunks collected by the writer
    size_t limit_;        // no chunk from here on is taken
    size_t ahead_;
    bool stop_ = false;
};

// Converts chunks until there are none left; the totals of this thread.
counts convert_chunks(job &work, gi_host_conv *cv, int fd, uint64_t start, const std::string &name)
{
    output_buffer mem(thread_output_buffer);
    text_converter converter(cv, false, 4, illegal_action::fail, mem);
    std::vector<char> in;
    while (const std::optional<size_t> k = work.take()) {
        const chunk &c = work.at(*k);
        std::exception_ptr error;
        std::string output;
        try {
            mem.use_memory(work.spare_buffer(c.len));
            in.resize(c.len);
            read_at(fd, in.data(), c.len, start + c.offset, name);
            converter.convert_block(in.data(), c.len, name, c.offset);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            output = mem.take_memory();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        work.finish(*k, std::move(output), error);
        // A failed text is left unfinished, and the conversion with it.
        if (error) break;
    }
    return converter.totals();
}

} // namespace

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

unsigned available_processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

parallel_result convert_in_parallel(const parallel_plan &plan, int fd, file_span span, const std::string &name,
                                    output_buffer &out, progress &meter)
{
    const uint64_t size = span.size;
    const uint64_t whole = size / 4 * 4;
    const uint64_t step = chunk_size(whole, plan.threads);
    std::vector<chunk> chunks;
    for (uint64_t offset = 0; offset < whole; offset += step) {
        chunk c;
        c.offset = offset;
        c.len = static_cast<size_t>(std::min(step, whole - offset));
        chunks.push_back(std::move(c));
    }
    const auto threads = static_cast<unsigned>(std::min<size_t>(plan.threads, chunks.size()));

    std::vector<conversion_ptr> conversions;
    for (unsigned i = 0; i < threads; ++i) {
        conversions.emplace_back(gi_host_open(plan.from.c_str(), plan.to.c_str(), plan.flags), gi_host_close);
        if (!conversions.back())
            throw failure("cannot convert from " + plan.from + " to " + plan.to + ": " + gi_host_last_error());
    }

    job work(std::move(chunks), size_t(threads) * chunks_ahead_per_thread);
    std::vector<counts> totals(threads);
    std::vector<std::thread> workers;
    // Whatever ends this function, the threads are stopped and joined.
    struct joiner {
        job &work;
        std::vector<std::thread> &workers;
        void join()
        {
            for (std::thread &t : workers)
                if (t.joinable()) t.join();
        }
        ~joiner()
        {
            work.stop();
            join();
        }
    } joined{work, workers};
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back(
            [&, i] { totals[i] = convert_chunks(work, conversions[i].get(), fd, span.start, name); });

    for (size_t k = 0; k < work.size(); ++k) {
        auto [output, error] = work.collect(k, [&] { meter.tick(); });
        if (error) {
            // As on one thread: the output before the failure is written, if
            // it can be, and the failure is what is reported.
            try {
                out.write_out(output.data(), output.size());
            } catch (const failure &) {
            }
            std::rethrow_exception(error);
        }
        out.write_out(output.data(), output.size());
        work.give_back(std::move(output));
        meter.advance(work.at(k).len);
    }
    joined.join();
    lseek(fd, static_cast<off_t>(span.start + size), SEEK_SET);

    parallel_result result;
    for (const counts &n : totals) result.totals += n;
    result.chunks = work.size();
    result.threads = threads;
    if (whole != size) throw incomplete_at_end(name, whole);
    return result;
}

} // namespace big5conv
