// Sixteen threads convert at once, each with states of its own, and every
// output must equal what the same conversion gave in one thread. Run under
// ThreadSanitizer (the tsan preset), a data race between states, or in the
// loading and unloading of the transliteration module that every state
// does, stops the test.

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/random_text.h"
#include "tests/support/module_loader.h"

namespace {

using robust::bytes;

const test::module &module_under_test()
{
    static test::module m(GI_ROBUST_MODULE);
    return m;
}

struct job {
    bytes text;
    uint32_t flags;
    size_t piece, room; // of each call
};

// Everything a caller sees of one conversion: pieces of the text with a
// small room each, illegal characters skipped, the text ended with a reset;
// then the same text through the one-shot conversion.
std::string run(const job &j)
{
    const test::module &m = module_under_test();
    std::string log;
    void *cd = m.open_attr(static_cast<int>(j.flags), nullptr);
    if (cd == GI_ICV_FAILED_HANDLE) return "open failed";
    std::string out(j.room, '\0');
    size_t fed = 0, pos = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        fed = std::min(j.text.size(), std::max(fed, pos) + j.piece);
        const char *ip = reinterpret_cast<const char *>(j.text.data()) + pos;
        size_t il = fed - pos;
        char *op = out.data();
        size_t ol = out.size();
        const size_t r = m.iconv(cd, &ip, &il, &op, &ol);
        const int err = errno;
        log.append(out.data(), static_cast<size_t>(op - out.data()));
        pos = static_cast<size_t>(ip - reinterpret_cast<const char *>(j.text.data()));
        if (r == static_cast<size_t>(-1)) {
            log += "<" + std::to_string(err) + "@" + std::to_string(pos) + ">";
            if (err == EILSEQ) pos += 4;
            if (err == EINVAL && fed == j.text.size()) break;
        } else {
            log += "<" + std::to_string(r) + ">";
            if (fed == j.text.size()) break;
        }
    }
    std::string tail(4096, '\0');
    char *op = tail.data();
    size_t ol = tail.size();
    m.iconv(cd, nullptr, nullptr, &op, &ol);
    log.append(tail.data(), static_cast<size_t>(op - tail.data()));
    m.close(cd);

    std::string whole(j.text.size() * 6 + 16, '\0');
    size_t il = j.text.size(), ol2 = whole.size();
    const size_t r = m.iconvstr(reinterpret_cast<const char *>(j.text.data()), &il, whole.data(), &ol2,
                                static_cast<int>(j.flags));
    log += "|" + std::to_string(static_cast<long long>(r)) + "|" + std::to_string(il) + "|";
    log.append(whole.data(), whole.size() - ol2);
    return log;
}

std::vector<job> jobs_for(unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<job> jobs;
    for (int i = 0; i < 24; ++i) {
        job j;
        j.text = robust::random_text(rng, 600);
        j.flags = robust::random_flags(rng);
        j.piece = 1 + rng() % 200;
        j.room = 24 + rng() % 100; // room for any one character
        jobs.push_back(std::move(j));
    }
    return jobs;
}

TEST(Threads, SixteenThreadsGiveTheSingleThreadedOutputs)
{
    constexpr unsigned threads = 16;
    constexpr int rounds = 10;
    std::vector<std::vector<job>> jobs;
    std::vector<std::vector<std::string>> expected;
    for (unsigned t = 0; t < threads; ++t) {
        jobs.push_back(jobs_for(1000 + t));
        std::vector<std::string> e;
        for (const job &j : jobs.back()) e.push_back(run(j));
        expected.push_back(std::move(e));
    }

    std::vector<std::vector<std::string>> got(threads);
    std::barrier start(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < rounds; ++r)
                for (const job &j : jobs[t]) got[t].push_back(run(j));
        });
    }
    for (std::thread &th : pool) th.join();

    for (unsigned t = 0; t < threads; ++t) {
        ASSERT_EQ(got[t].size(), jobs[t].size() * rounds);
        for (size_t i = 0; i < got[t].size(); ++i)
            EXPECT_EQ(got[t][i], expected[t][i % jobs[t].size()]) << "thread " << t << " job " << i % jobs[t].size();
    }
}

} // namespace
