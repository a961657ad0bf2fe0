// big5_microbench: the costs that big5bench's throughput table folds
// together. The lookup of one code point (the binary search of the table
// against the direct index), and the cost of one short call (a handful of
// characters and the reset) through the module, iconv(3) and ICU.
//
// Every benchmark walks the code points of big5bench's Chinese text.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/converters.h"
#include "bench/texts.h"
#include "encodings/big5_internal.h"
#include "encodings/big5/big5_index.h"

namespace {

using namespace bench;

// What every benchmark shares, made once.
struct fixture {
    std::unique_ptr<module_converter> module = open_module(BIG5BENCH_MODULE, "module");
    std::unique_ptr<converter> libc = open_iconv("UCS-4LE", "BIG5", "iconv");
    std::unique_ptr<converter> icu = open_icu("UTF-32LE", "Big5");
    text chinese;
    std::vector<uint32_t> code_points;

    fixture()
    {
        char_pools pools = common_pools(*module, {module.get(), libc.get(), icu.get()});
        shuffle_hanzi(pools, 0xB165);
        chinese = chinese_text(pools, 1 << 16, 1);
        const std::vector<unsigned char> &b = chinese.ucs4le;
        for (size_t i = 0; i < b.size(); i += 4)
            code_points.push_back(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<uint32_t>(b[i + 3]) << 24);
    }
};

fixture &shared()
{
    static fixture f;
    return f;
}

void lookup_binary_search(benchmark::State &state)
{
    const std::vector<uint32_t> &cps = shared().code_points;
    unsigned char mb[2];
    for (auto _ : state)
        for (uint32_t c : cps) benchmark::DoNotOptimize(ucs4_to_big5(c, mb));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cps.size()));
}
BENCHMARK(lookup_binary_search);

void lookup_index(benchmark::State &state)
{
    const std::vector<uint32_t> &cps = shared().code_points;
    for (auto _ : state)
        for (uint32_t c : cps) benchmark::DoNotOptimize(big5_index_lookup(c));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cps.size()));
}
BENCHMARK(lookup_index);

// One call over state.range(0) characters of the text and the reset, each
// call on the next piece of the text.
void short_calls(benchmark::State &state, converter *(*which)(fixture &))
{
    fixture &f = shared();
    converter *conv = which(f);
    const size_t chars = static_cast<size_t>(state.range(0));
    const std::vector<unsigned char> &text = f.chinese.ucs4le;
    std::vector<unsigned char> out(chars * 2 + 16);
    size_t at = 0;
    for (auto _ : state) {
        if (at + chars * 4 > text.size()) at = 0;
        benchmark::DoNotOptimize(conv->convert({text.data() + at, chars * 4}, unmappable::question, calls::one, out));
        at += chars * 4;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars));
}
BENCHMARK_CAPTURE(short_calls, module, [](fixture &f) -> converter * { return f.module.get(); })
    ->Arg(1)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(short_calls, iconv, [](fixture &f) { return f.libc.get(); })->Arg(1)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(short_calls, icu, [](fixture &f) { return f.icu.get(); })->Arg(1)->Arg(8)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
