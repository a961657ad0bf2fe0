// hkscs_bench: the Big5-HKSCS modules against the C library's BIG5-HKSCS and
// ICU's ibm-1375 on a text of Hong Kong Chinese made here: prose of the
// hanzi that all three map alike, written Cantonese among the most
// frequent, and characters beyond the BMP at lower ranks (about 0.2% of
// the text). For each pair, ns/char of the
// module (its chosen kernel and its general path), iconv(3) and ICU, each
// the median of timed runs of one call over the text, and the target: at
// least 5x the C library. For the pairs that read Big5-HKSCS, the floors
// too: what the machine allows (bench/floors.h) on the same text, a copy of
// it, one load of HKSCS's index a two-byte code, and the output's stores,
// with the ratio to iconv(3) that the lookups alone would give.
//
// Usage: hkscs_bench [--chars N] [--runs N] [--modules DIR] [--pool N]
// (--pool: only the N most frequent hanzi, to see what the index's use of
// the cache costs)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/converters.h"
#include "bench/floors.h"
#include "bench/texts.h"
#include "encodings/big5/hkscs_ucs_index.h"
#include "tests/support/module_loader.h"

namespace {

using bench::calls;
using bench::converter;
using bench::unmappable;

// Cantonese characters, the most frequent of the text: written Cantonese
// (嘅 咗 喺 冇 哋 啲 嘢 佢 唔 係 乜 嚟 咁 嘛 噉 睇 瞓 攰 餸 嬲) and HKSCS's
// characters beyond the BMP (𨋢 lift, 𡃁 youngster, 𠝹 cut, 𠹺, 𡁵, 𨈇).
const uint32_t CANTONESE[] = {0x5605, 0x54D7, 0x563A, 0x5187, 0x54CB, 0x5572, 0x5622, 0x4F62, 0x5514, 0x4FC2,
                              0x4E5C, 0x569F, 0x5481, 0x561B, 0x5649, 0x7747, 0x74DE, 0x6530, 0x9938, 0x5B32,
                              0x282E2, 0x210C1, 0x20779, 0x20E7A, 0x21075, 0x28207};

// A module FROM%TO.so, one call over the text with ample room, then the end
// of the text; "general" takes the per-character path.
class module_run final : public converter {
public:
    module_run(const std::string &path, const char *kernel)
        : m_(path), kernel_(std::strcmp(kernel, "chosen") == 0 ? nullptr : kernel), name_(std::string("ours, ") + kernel)
    {
    }
    const char *name() const override { return name_.c_str(); }
    const char *unmappable_note(unmappable) const override { return ""; }
    size_t convert(std::span<const unsigned char> in, unmappable, calls, std::span<unsigned char> out) override
    {
        m_.use_kernel(kernel_); // copies of one file share it
        void *cd = m_.open();
        const char *ip = reinterpret_cast<const char *>(in.data());
        size_t il = in.size(), ol = out.size();
        char *op = reinterpret_cast<char *>(out.data());
        if (m_.iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 ||
            m_.iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1))
            throw std::runtime_error(name_ + " failed");
        m_.close(cd);
        return out.size() - ol;
    }
    std::optional<std::string> map_one(uint32_t) override { return std::nullopt; }

private:
    test::module m_;
    const char *kernel_; // null: the one the module chose
    std::string name_;
};

// The median of runs timed calls of run, in ns per character of chars.
template <class Run> double median_ns(Run run, size_t chars, int runs)
{
    std::vector<double> ns;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / chars);
    }
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

double ns_per_char(converter &c, const std::vector<unsigned char> &in, const std::vector<unsigned char> &want,
                   size_t chars, int runs)
{
    std::vector<unsigned char> out(in.size() * 4 + 64);
    const size_t n = c.convert(in, unmappable::question, calls::one, out);
    if (n != want.size() || !std::equal(want.begin(), want.end(), out.begin()))
        throw std::runtime_error(std::string(c.name()) + " writes other bytes");
    return median_ns([&] { c.convert(in, unmappable::question, calls::one, out); }, chars, runs);
}

// The floors of a pair that reads Big5-HKSCS (in) into want's bytes: a copy
// of in, the read lookups in HKSCS's index, the stores of want's bytes.
struct reading_floors {
    double copy, lookups, stores;
};

reading_floors floors_of(const std::vector<unsigned char> &in, const std::vector<unsigned char> &want, size_t chars,
                         int runs)
{
    std::vector<unsigned char> out(std::max(in.size(), want.size()));
    const bench::reading_index_of index{hkscs_ucs_index.data(), HKSCS_FIRST_LEAD, HKSCS_LEADS};
    reading_floors f{};
    f.copy = median_ns(
        [&] {
            std::memcpy(out.data(), in.data(), in.size());
            asm volatile("" : : "r"(out.data()) : "memory"); // the copy must happen
        },
        chars, runs);
    f.lookups = median_ns(
        [&] {
            const uint32_t seen = bench::read_lookups_floor(in, index);
            asm volatile("" : : "r"(seen)); // the loads must happen
        },
        chars, runs);
    f.stores = median_ns(
        [&] {
            std::memset(out.data(), 'x', want.size());
            asm volatile("" : : "r"(out.data()) : "memory");
        },
        chars, runs);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    size_t chars = 1 << 20, pool = 0;
    int runs = 15;
    std::string dir = HKSCS_BENCH_MODULE_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--chars") == 0) chars = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--modules") == 0) dir = argv[i + 1];
        if (std::strcmp(argv[i], "--pool") == 0) pool = std::strtoul(argv[i + 1], nullptr, 10);
    }
    try {
        // The pools: what our writer, the C library and ICU write alike.
        module_run writer(dir + "/UCS-4LE%BIG5-HKSCS.so", "chosen");
        auto iconv_writer = bench::open_iconv("UCS-4LE", "BIG5-HKSCS", "iconv");
        auto icu_writer = bench::open_icu("UTF-32LE", "ibm-1375");
        auto ours_of = [&](uint32_t c) -> std::optional<std::string> {
            const bench::text t = bench::text_of("", {c});
            std::vector<unsigned char> out(16);
            try {
                const size_t n = writer.convert(t.ucs4le, unmappable::question, calls::one, out);
                return std::string(out.begin(), out.begin() + static_cast<long>(n));
            } catch (const std::runtime_error &) {
                return std::nullopt;
            }
        };
        auto agreed = [&](uint32_t c) {
            const std::optional<std::string> o = ours_of(c);
            return o && o->size() == 2 && iconv_writer->map_one(c) == o && icu_writer->map_one(c) == o;
        };
        // Written Cantonese among the most frequent characters; those beyond
        // the BMP, names of things rather than words of every sentence,
        // from rank BEYOND_BMP_RANK on.
        constexpr size_t BEYOND_BMP_RANK = 400;
        bench::char_pools pools;
        std::vector<uint32_t> beyond_bmp;
        for (uint32_t c : CANTONESE)
            if (agreed(c)) (c > 0xFFFF ? beyond_bmp : pools.hanzi).push_back(c);
        const size_t cantonese = pools.hanzi.size() + beyond_bmp.size();
        for (uint32_t c = 0x4E00; c <= 0x9FFF; ++c)
            if (agreed(c) && std::find(std::begin(CANTONESE), std::end(CANTONESE), c) == std::end(CANTONESE))
                pools.hanzi.push_back(c);
        pools.hanzi.insert(pools.hanzi.begin() + static_cast<long>(std::min(BEYOND_BMP_RANK, pools.hanzi.size())),
                           beyond_bmp.begin(), beyond_bmp.end());
        if (pool != 0 && pool < pools.hanzi.size()) pools.hanzi.resize(pool);
        for (uint32_t c : bench::punctuation_candidates()) pools.punctuation.push_back(c);
        bench::text t = bench::chinese_text(pools, chars, 27);
        size_t beyond = 0;
        for (size_t i = 0; i < t.ucs4le.size(); i += 4) beyond += t.ucs4le[i + 2] != 0;
        std::vector<unsigned char> out(t.ucs4le.size() * 2 + 64);
        out.resize(writer.convert(t.ucs4le, unmappable::question, calls::one, out));
        const std::vector<unsigned char> hkscs = out, ucs4 = t.ucs4le, utf8 = bench::utf8_of(t);
        std::printf("Hong Kong Chinese: %zu characters, %zu hanzi in the pool (%zu Cantonese first), %zu beyond "
                    "the BMP; %d runs, median ns/char\n\n",
                    t.chars(), pools.hanzi.size(), cantonese, beyond, runs);

        struct pair {
            const char *module, *iconv_from, *iconv_to, *icu_from, *icu_to;
            const std::vector<unsigned char> &in, &want;
        };
        const pair pairs[] = {
            {"UCS-4LE%BIG5-HKSCS", "UCS-4LE", "BIG5-HKSCS", "UTF-32LE", "ibm-1375", ucs4, hkscs},
            {"UTF-8%BIG5-HKSCS", "UTF-8", "BIG5-HKSCS", "UTF-8", "ibm-1375", utf8, hkscs},
            {"BIG5-HKSCS%UTF-8", "BIG5-HKSCS", "UTF-8", "ibm-1375", "UTF-8", hkscs, utf8},
            {"BIG5-HKSCS%UCS-4LE", "BIG5-HKSCS", "UCS-4LE", "ibm-1375", "UTF-32LE", hkscs, ucs4},
        };
        struct reading_row {
            const char *module;
            double ours, iconv;
            reading_floors floors;
        };
        std::vector<reading_row> reading;
        std::printf("| pair | ours | ours, general path | iconv BIG5-HKSCS | ICU ibm-1375 | iconv / ours | >= 5x |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const pair &p : pairs) {
            module_run chosen(dir + "/" + p.module + ".so", "chosen"), general(dir + "/" + p.module + ".so", "general");
            auto iconv = bench::open_iconv(p.iconv_from, p.iconv_to, "iconv");
            auto icu = bench::open_icu(p.icu_from, p.icu_to);
            const double ours = ns_per_char(chosen, p.in, p.want, t.chars(), runs);
            const double gen = ns_per_char(general, p.in, p.want, t.chars(), runs);
            const double lib = ns_per_char(*iconv, p.in, p.want, t.chars(), runs);
            const double i = ns_per_char(*icu, p.in, p.want, t.chars(), runs);
            std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.1fx | %s |\n", p.module, ours, gen, lib, i, lib / ours,
                        lib / ours >= 5 ? "yes" : "no");
            if (&p.in == &hkscs) reading.push_back({p.module, ours, lib, floors_of(p.in, p.want, t.chars(), runs)});
        }
        std::printf("\nReading: the floors on the same text (ns/char; read lookups: %s)\n\n",
                    "one entry of HKSCS's index loaded a two-byte code, as fast as found, nothing written");
        std::printf("| pair | ours | floor copy | floor read lookups | floor stores | ours / read lookups | "
                    "iconv / read lookups |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const reading_row &r : reading)
            std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.1fx |\n", r.module, r.ours, r.floors.copy,
                        r.floors.lookups, r.floors.stores, r.ours / r.floors.lookups, r.iconv / r.floors.lookups);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "hkscs_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
