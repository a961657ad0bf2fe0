#include "tools/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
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
    return std::atoi(list.c_str());
}

// The first processor sharing the cache of the highest level that cpu has.
int last_level_cache(const std::string &cpu_dir)
{
    int best_level = -1;
    int first = 0;
    for (int index = 0;; ++index) {
        const std::string dir = cpu_dir + "/cache/index" + std::to_string(index);
        std::ifstream level_file(dir + "/level");
        int level = 0;
        if (!(level_file >> level)) break;
        if (level > best_level) {
            best_level = level;
            first = first_of_list(dir + "/shared_cpu_list", 0);
        }
    }
    return first;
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
            int core = first_of_list(dir + "/topology/core_cpus_list", -1);
            if (core < 0) core = first_of_list(dir + "/topology/thread_siblings_list", n);
            cpus.push_back({core, last_level_cache(dir)});
        }
    }
    if (cpus.empty()) {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) cpus.push_back({static_cast<int>(i), 0});
    }
    return cpus;
}

unsigned threads_worth_running(const std::vector<processor> &cpus)
{
    std::map<int, std::set<int>> cores_by_cache;
    for (const processor &p : cpus) cores_by_cache[p.cache].insert(p.core);
    unsigned threads = 0;
    for (const auto &[cache, cores] : cores_by_cache) {
        const auto n = static_cast<unsigned>(cores.size());
        threads += std::max(std::min(n, 4u), (n + 1) / 2);
    }
    return std::max(1u, threads);
}

unsigned automatic_threads(const std::vector<processor> &cpus, uint64_t size, uint64_t min_share)
{
    const uint64_t worth = threads_worth_running(cpus);
    return static_cast<unsigned>(std::clamp<uint64_t>(size / std::max<uint64_t>(min_share, 1), 1, worth));
}

} // namespace big5conv
