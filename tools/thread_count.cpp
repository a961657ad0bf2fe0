/*
 * Turns the affinity mask and the sysfs topology into a core number per usable processor, then
 * counts the distinct numbers to cap how many threads a given size gets.
 */
#include "tools/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace big5conv {

namespace {

// The first processor of a list such as "0-3,8", from the file at path, or
// fallback where it cannot be read.
int first_of_list(const std::string &path, int fallback)
{
    std::ifstream in(path);
    std::string list;
    if (!(in >> list) || list.empty() || list[0] < '0' || list[0] > '9') return fallback;
    // Parsing stops at the first "-" or ",", so "0-3,8" gives 0.
    return std::atoi(list.c_str());
}

} // namespace

std::vector<processor> allowed_processors()
{
    std::vector<processor> cpus;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int n = 0; n < CPU_SETSIZE; ++n) {
            if (!CPU_ISSET(n, &set)) continue;
            const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(n);
            // Hardware threads of one core read the same list, so its first number labels the
            // core: processors 2 and 6 both reading "2,6" get core 2.
            int core = first_of_list(dir + "/topology/core_cpus_list", -1);
            if (core < 0) core = first_of_list(dir + "/topology/thread_siblings_list", n);
            cpus.push_back({core});
        }
    }
    if (cpus.empty()) {
        // hardware_concurrency may return 0 when the count is unknown.
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) cpus.push_back({static_cast<int>(i)});
    }
    return cpus;
}

unsigned threads_worth_running(const std::vector<processor> &cpus)
{
    std::set<int> cores;
    for (const processor &p : cpus) cores.insert(p.core);
    return std::max(1u, static_cast<unsigned>(cores.size()));
}

unsigned automatic_threads(const std::vector<processor> &cpus, uint64_t size, uint64_t min_share)
{
    const uint64_t worth = threads_worth_running(cpus);
    // The division rounds down: with min_share 4, 10 bytes give 2 threads, and 3 bytes give 0,
    // raised to 1.
    return static_cast<unsigned>(std::clamp<uint64_t>(size / std::max<uint64_t>(min_share, 1), 1, worth));
}

} // namespace big5conv
