// -j 0's thread count from a table of machines and file sizes.
#include "tools/thread_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using big5conv::processor;

// caches x cores_per_cache x threads_per_core processors.
std::vector<processor> machine(int caches, int cores_per_cache, int threads_per_core)
{
    std::vector<processor> cpus;
    for (int t = 0; t < threads_per_core; ++t)
        for (int c = 0; c < caches; ++c)
            for (int k = 0; k < cores_per_cache; ++k) cpus.push_back({c * cores_per_cache + k, c});
    return cpus;
}

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t share = 8 * MiB;

TEST(ThreadCount, FollowsCoresCachesAndSize)
{
    const struct {
        const char *machine;
        std::vector<processor> cpus;
        uint64_t size;
        unsigned threads;
    } cases[] = {
        {"one processor", machine(1, 1, 1), 1024 * MiB, 1},
        {"2 cores, 2 threads each: one per core", machine(1, 2, 2), 1024 * MiB, 2},
        {"4 cores: all", machine(1, 4, 1), 1024 * MiB, 4},
        {"6 cores: 4", machine(1, 6, 1), 1024 * MiB, 4},
        {"15 cores behind one cache: half, rounded up", machine(1, 15, 1), 1024 * MiB, 8},
        {"8 cores with hyper-threads: cores, not threads", machine(1, 8, 2), 1024 * MiB, 4},
        {"4 caches of 8 cores: each its own memory link", machine(4, 8, 2), 1024 * MiB, 16},
        {"2 caches of 3 cores", machine(2, 3, 1), 1024 * MiB, 6},
        {"small file: one per share", machine(1, 15, 1), 3 * share, 3},
        {"less than a share: 1", machine(1, 15, 1), share - 1, 1},
        {"empty file", machine(1, 15, 1), 0, 1},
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
