// -j 0's thread count from a table of machines and file sizes.
#include "tools/thread_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using big5conv::processor;

// cores x threads_per_core processors, the hardware threads of a core
// numbered apart as the system numbers them.
std::vector<processor> machine(int cores, int threads_per_core)
{
    std::vector<processor> cpus;
    for (int t = 0; t < threads_per_core; ++t)
        for (int c = 0; c < cores; ++c) cpus.push_back({c});
    return cpus;
}

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t share = 8 * MiB;

TEST(ThreadCount, FollowsCoresAndSize)
{
    const struct {
        const char *machine;
        std::vector<processor> cpus;
        uint64_t size;
        unsigned threads;
    } cases[] = {
        {"one processor", machine(1, 1), 1024 * MiB, 1},
        {"2 cores, 2 threads each: one per core", machine(2, 2), 1024 * MiB, 2},
        {"15 cores: all", machine(15, 1), 1024 * MiB, 15},
        {"32 cores with hyper-threads: cores, not threads", machine(32, 2), 1024 * MiB, 32},
        {"small file: one per share", machine(15, 1), 3 * share, 3},
        {"less than a share: 1", machine(15, 1), share - 1, 1},
        {"empty file", machine(15, 1), 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(big5conv::automatic_threads(c.cpus, c.size, share), c.threads);
    }
}

// This machine's description has at least one processor and gives at least
// one thread.
TEST(ThreadCount, ThisMachine)
{
    const std::vector<processor> cpus = big5conv::allowed_processors();
    ASSERT_FALSE(cpus.empty());
    EXPECT_GE(big5conv::threads_worth_running(cpus), 1u);
    EXPECT_LE(big5conv::threads_worth_running(cpus), cpus.size());
}

} // namespace
