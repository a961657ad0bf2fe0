// The accelerator of a link with kernels (a module: one pair; the iconv(3)
// plug-in, the Python extension: several), as the engine finds it: for each
// pair, the first of its kernels, best first, that the CPU runs, chosen once;
// and the link's test-only entry points (test_kernels.h), through which
// tests run each kernel in one process.
//
// The build lists the link's pairs in the file that GI_ACCEL_PAIRS_FILE
// names (gi_add_core with KERNELS_OF, gi_add_module; cmake/components.cmake),
// one a line: GI_PAIR(<pair>, <from descriptor>, <to descriptor>, its vector
// kernels <pair>::<isa>, GI_VECTOR(<isa>) each, best first). Every pair has
// its kernel <pair>::scalar too, last.

#include <atomic>
#include <cstring>
#include <iterator>

#include "encodings/BIG5-HKSCS.h"
#include "encodings/BIG5.h"
#include "encodings/CP950.h"
#include "encodings/UCS-4.h"
#include "encodings/UTF-8.h"
#include "generic_iconv/accelerator.h"
#include "module/accel/kernel.h"
#include "module/accel/pairs.h"
#include "module/accel/test_kernels.h"

namespace accel {

// A kernel and what it needs.
struct candidate {
    const gi_accelerator *kernel;
    isa needs;
};

// The kernels of one pair (from_enc to to_enc), best first: the dispatcher
// takes the first that the CPU runs; tests and benchmarks run each.
struct pair_kernels {
    const encoding_desc *from_enc;
    const encoding_desc *to_enc;
    const candidate *best_first;
    size_t count;
};

} // namespace accel

// Each pair's kernels (declared in pairs.h), best first; the vector kernels
// only where the build is for x86.
#if GI_ACCEL_X86
#define GI_VECTOR(k) {&k, accel::isa::k},
#else
#define GI_VECTOR(k)
#endif
#define GI_PAIR(pair, from, to, vectors)                                                                             \
    namespace pair {                                                                                                 \
    constexpr accel::candidate best_first[] = {vectors{&scalar, accel::isa::portable}};                              \
    }
#include GI_ACCEL_PAIRS_FILE
#undef GI_PAIR
#undef GI_VECTOR

namespace accel {

bool cpu_runs(isa i)
{
#if GI_ACCEL_X86
    switch (i) {
    case isa::portable: return true;
    case isa::sse2: return __builtin_cpu_supports("sse2") != 0;
    case isa::avx2:
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
               __builtin_cpu_supports("popcnt") != 0;
    case isa::avx512:
        return cpu_runs(isa::avx2) && __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
               __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0;
    }
    return false;
#else
    return i == isa::portable;
#endif
}

} // namespace accel

namespace {

constexpr accel::pair_kernels pairs[] = {
#define GI_PAIR(pair, from, to, vectors) {&from, &to, pair::best_first, std::size(pair::best_first)},
#include GI_ACCEL_PAIRS_FILE
#undef GI_PAIR
};
constexpr size_t PAIRS = std::size(pairs);

// Each pair's choice: the first of its kernels that the CPU runs.
struct choices {
    const gi_accelerator *of[PAIRS] = {};
    choices()
    {
        for (size_t p = 0; p < PAIRS; ++p)
            for (size_t k = pairs[p].count; k-- > 0;)
                if (accel::cpu_runs(pairs[p].best_first[k].needs)) of[p] = pairs[p].best_first[k].kernel;
    }
};

const choices &chosen()
{
    static const choices c;
    return c;
}

// What gi_test_use_kernel set for each pair: CHOICE (the dispatcher's),
// GENERAL, or 1 + the kernel's position in the pair's list.
constexpr int CHOICE = 0, GENERAL = -1;
std::atomic<int> in_use[PAIRS];
std::atomic<bool> testing{false}; // whether gi_test_use_kernel ever set one

const gi_accelerator *kernel_of(size_t p)
{
    if (testing.load(std::memory_order_relaxed)) {
        const int k = in_use[p].load(std::memory_order_relaxed);
        if (k == GENERAL) return nullptr;
        if (k != CHOICE) return pairs[p].best_first[k - 1].kernel;
    }
    return chosen().of[p];
}

// The position of the kernel name in pair p's list, or -1.
int position(size_t p, const char *name)
{
    for (size_t k = 0; k < pairs[p].count; ++k)
        if (std::strcmp(pairs[p].best_first[k].kernel->name, name) == 0) return static_cast<int>(k);
    return -1;
}

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    for (size_t p = 0; p < PAIRS; ++p)
        if (pairs[p].from_enc == from_enc && pairs[p].to_enc == to_enc) return kernel_of(p);
    return nullptr;
}

extern "C" const char *gi_test_kernel(size_t i, int *runs_here)
{
    for (size_t p = 0; p < PAIRS; ++p) {
        for (size_t k = 0; k < pairs[p].count; ++k) {
            const accel::candidate &c = pairs[p].best_first[k];
            bool earlier = false; // a name of an earlier pair, listed there
            for (size_t q = 0; q < p; ++q) earlier = earlier || position(q, c.kernel->name) >= 0;
            if (earlier || i-- != 0) continue;
            if (runs_here != nullptr) *runs_here = accel::cpu_runs(c.needs) ? 1 : 0;
            return c.kernel->name;
        }
    }
    if (i != 0) return nullptr;
    if (runs_here != nullptr) *runs_here = 1;
    return "general";
}

extern "C" int gi_test_use_kernel(const char *name)
{
    // What each pair takes: 1 + its kernel's position, CHOICE, GENERAL, or
    // (NONE) what it takes now, for a pair without a kernel of that name.
    constexpr int NONE = -2;
    int set[PAIRS];
    bool any = false;
    for (size_t p = 0; p < PAIRS; ++p) {
        const int k = name == nullptr ? -1 : position(p, name);
        set[p] = name == nullptr ? CHOICE : std::strcmp(name, "general") == 0 ? GENERAL : k >= 0 ? k + 1 : NONE;
        if (k >= 0 && !accel::cpu_runs(pairs[p].best_first[k].needs)) return -1;
        any = any || set[p] != NONE;
    }
    if (!any && name != nullptr && std::strcmp(name, "general") != 0) return -1;
    for (size_t p = 0; p < PAIRS; ++p)
        if (set[p] != NONE) in_use[p].store(set[p], std::memory_order_relaxed);
    testing.store(true, std::memory_order_relaxed);
    return 0;
}

extern "C" const char *gi_test_kernel_in_use(void)
{
    const gi_accelerator *k = PAIRS == 0 ? nullptr : kernel_of(0);
    return k == nullptr ? "general" : k->name;
}
