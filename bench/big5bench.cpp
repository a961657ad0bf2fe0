// big5bench: how fast the module converts UCS-4LE to Big5, side by side with
// the C library's iconv(3) (its own BIG5, and our plug-in for it, BIG5-GI),
// ICU and the floors of what the machine allows, in one process; and how
// fast big5conv -j converts a large file.
//
// Every converter converts the same inputs (Chinese prose, the translations
// of the machine's zh_TW message catalogues, ASCII prose, Chinese prose with
// one unmappable character in 50 written as "?" or as a hex escape), in
// cache (4 MiB) in one call and in calls of 4 KiB of output room, and the
// module's fast kernels also from memory (256 MiB). After a warm-up run that
// also checks that all converters wrote the same bytes, the cases take
// turns for the given number of runs; the table gives the median and best
// throughput of each and the module's ratio to each, and the targets of the
// speed issue are checked as ratios of medians of this one run.
//
// Usage: see usage() below.

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/catalogues.h"
#include "bench/converters.h"
#include "bench/floors.h"
#include "bench/jobs.h"
#include "bench/targets.h"
#include "bench/texts.h"

namespace {

using namespace bench;

struct options {
    int runs = 11;
    double size_mib = 4;      // inputs in cache
    double large_mib = 256;   // inputs from memory; 0: none
    double jobs_mib = 1024;   // the file for big5conv -j; 0: none
    std::string module_path = BIG5BENCH_MODULE;
    std::string general_path = BIG5BENCH_GENERAL_MODULE; // empty: none
    std::string scalar_path = BIG5BENCH_SCALAR_MODULE;   // empty: none
    std::string utf8_path = BIG5BENCH_UTF8_MODULE;       // empty: none
    std::string converter = BIG5BENCH_CONVERTER;         // empty: none
    std::string gconv_dir = BIG5BENCH_GCONV_DIR;         // empty: none
    std::string catalogues = DEFAULT_CATALOGUE_DIR;      // empty: the generated text
    int cpu = -1;                                        // -1: not pinned
};

// Prints the usage after why, to stderr and exiting 2 for a mistake, to
// stdout and exiting 0 when asked for.
[[noreturn]] void usage(const char *why, bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "big5bench: %s\n"
                 "usage: big5bench [--quick] [--runs N] [--size MiB] [--large MiB] [--jobs-file MiB]\n"
                 "                 [--module PATH] [--general PATH|none] [--scalar PATH|none]\n"
                 "                 [--utf8-module PATH|none]\n"
                 "                 [--converter PATH|none]\n"
                 "                 [--gconv DIR|none] [--catalogues DIR|none] [--cpu N]\n"
                 "  --quick           small inputs and 3 runs: checks that it works\n"
                 "  --runs N          timed runs of each case after the warm-up (default 11)\n"
                 "  --size MiB        UCS-4LE bytes of each input in cache (default 4)\n"
                 "  --large MiB       UCS-4LE bytes of the inputs from memory (default 256; 0: none)\n"
                 "  --jobs-file MiB   the file that big5conv -j converts (default 1024; 0: none)\n"
                 "  --module PATH     the module to measure (default: the one this build made)\n"
                 "  --general PATH    the same module built with the general path only, for comparison\n"
                 "                    (default: the copy this build made; none: leave it out)\n"
                 "  --scalar PATH     the same module forced to its scalar kernel (default: the copy this\n"
                 "                    build made; none: leave it out)\n"
                 "  --utf8-module PATH  the module of UTF-8 to Big5 (default: this build's; none: leave it out)\n"
                 "  --converter PATH  the big5conv whose -j to measure (default: this build's; none: no -j)\n"
                 "  --gconv DIR       the directory of the iconv(3) plug-in BIG5-GI.so and its gconv-modules\n"
                 "                    (default: the one this build made; none: leave it out)\n"
                 "  --catalogues DIR  the zh_TW message catalogues (default %s;\n"
                 "                    none: the generated catalogue-like text)\n"
                 "  --cpu N           run the single-threaded cases on CPU N only\n",
                 why, DEFAULT_CATALOGUE_DIR);
    std::exit(asked ? 0 : 2);
}

double mib_value(const std::string &a, const std::string &v, double least)
{
    const double x = std::atof(v.c_str());
    if (!(x >= least && x <= 4096)) usage((a + " wants MiB from " + std::to_string(least) + " to 4096").c_str());
    return x;
}

options parse(int argc, char **argv)
{
    options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value of " + a).c_str());
            return argv[++i];
        };
        // A path, or "none" for nothing.
        auto path = [&]() -> std::string {
            std::string v = value();
            return v == "none" ? std::string() : v;
        };
        if (a == "--quick") {
            o.runs = 3;
            o.size_mib = 0.25;
            o.large_mib = 1;
            o.jobs_mib = 8;
        } else if (a == "--runs") {
            o.runs = std::atoi(value().c_str());
            if (o.runs < 1) usage("--runs wants a count of at least 1");
        } else if (a == "--size") {
            o.size_mib = mib_value(a, value(), 0.0625);
        } else if (a == "--large") {
            o.large_mib = mib_value(a, value(), 0);
        } else if (a == "--jobs-file") {
            o.jobs_mib = mib_value(a, value(), 0);
        } else if (a == "--module") {
            o.module_path = value();
        } else if (a == "--general") {
            o.general_path = path();
        } else if (a == "--scalar") {
            o.scalar_path = path();
        } else if (a == "--utf8-module") {
            o.utf8_path = path();
        } else if (a == "--converter") {
            o.converter = path();
        } else if (a == "--gconv") {
            o.gconv_dir = path();
        } else if (a == "--catalogues") {
            o.catalogues = path();
        } else if (a == "--cpu") {
            o.cpu = std::atoi(value().c_str());
            if (o.cpu < 0 || o.cpu >= CPU_SETSIZE) usage("--cpu wants a CPU number");
        } else if (a == "--help" || a == "-h") {
            usage("converts the same inputs through the module, iconv(3) and ICU and prints a table", true);
        } else {
            usage(("unknown argument " + a).c_str());
        }
    }
    return o;
}

std::string cpu_model()
{
    std::ifstream f("/proc/cpuinfo");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// Who a converter is for the ratios: one of the module's kernels, or a peer.
enum class role { kernel, iconv, iconv_translit, plugin, icu };

// What a converter reads.
// What a converter reads (and, for Big5, what it writes).
enum class code_set { ucs4le, utf8, big5_utf8, big5_ucs4le };

struct entrant {
    converter *conv;
    role what;
    bool fast;            // measured from memory too
    code_set from = code_set::ucs4le;
};

// One input and what its unmappable characters become.
struct input {
    std::string label;
    const char *size; // "cache" or "memory"
    const text *t;
    unmappable how;
    bool everyone; // peers and slow kernels too, in calls of both kinds; else fast kernels in one call
    code_set from = code_set::ucs4le;
    const std::vector<unsigned char> *bytes = nullptr; // what is converted: t in UTF-8, or t->ucs4le
    const std::vector<unsigned char> &data() const { return bytes != nullptr ? *bytes : t->ucs4le; }
};

// One converter (or a floor) on one input in one way.
struct bench_case {
    const input *in;
    const entrant *who; // null: a floor
    floor_kind floor;
    calls mode;
    std::vector<double> ns; // one per timed run
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double min_of(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

const char *mode_name(const bench_case &c)
{
    if (c.who == nullptr) return "floor";
    return c.mode == calls::one ? "one call" : "4 KiB calls";
}

class bench_run {
public:
    // On each input, the first entrant that reads it is the module's chosen
    // kernel, whose ratios the table gives and whose output every other
    // converter must write.
    bench_run(const options &o, std::vector<entrant> entrants, std::vector<input> inputs, std::vector<uint16_t> index)
        : opt_(o), entrants_(std::move(entrants)), inputs_(std::move(inputs)), index_(std::move(index))
    {
        size_t out_max = 0, in_max = 0;
        for (const input &in : inputs_) {
            out_max = std::max(out_max, output_bound(in));
            in_max = std::max(in_max, in.data().size());
        }
        out_.assign(std::max(out_max, in_max), 0);
        for (const input &in : inputs_) {
            for (const entrant &e : entrants_) {
                if (e.from != in.from || !e.conv->does(in.how, in.t->mix.unmappable != 0) || (!in.everyone && !e.fast))
                    continue;
                cases_.push_back({&in, &e, floor_kind::copy, calls::one, {}});
                if (in.everyone) cases_.push_back({&in, &e, floor_kind::copy, calls::small, {}});
            }
            if (in.how == unmappable::question && in.from == code_set::ucs4le)
                for (floor_kind f : {floor_kind::copy, floor_kind::pack, floor_kind::lookups})
                    cases_.push_back({&in, nullptr, f, calls::one, {}});
        }
    }

    // One untimed run of every case, which also checks that every converter
    // wrote what the module wrote in one call.
    void warm_up_and_check()
    {
        std::string reference;
        const input *last = nullptr;
        for (bench_case &c : cases_) {
            if (c.who == nullptr) {
                run(c);
                continue;
            }
            std::string got(reinterpret_cast<const char *>(out_.data()), run(c));
            if (c.in != last) {
                last = c.in;
                reference = got;
            } else if (got != reference) {
                size_t at = std::mismatch(got.begin(), got.end(), reference.begin(), reference.end()).first - got.begin();
                throw std::runtime_error(std::string(c.who->conv->name()) + " (" + mode_name(c) + ") on " +
                                         c.in->label + " wrote other bytes than the module, from byte " +
                                         std::to_string(at) + " (" + std::to_string(got.size()) + " bytes against " +
                                         std::to_string(reference.size()) + ")");
            }
        }
    }

    // The timed runs; the cases take turns, starting one further each run,
    // so that a slow spell of the machine falls on all of them.
    void measure()
    {
        size_t n = cases_.size();
        for (int r = 0; r < opt_.runs; ++r)
            for (size_t k = 0; k < n; ++k) {
                bench_case &c = cases_[(k + static_cast<size_t>(r)) % n];
                // An untimed run first, so that every timed run finds the
                // caches as its own case leaves them, whatever ran before.
                run(c);
                auto t0 = std::chrono::steady_clock::now();
                run(c);
                auto t1 = std::chrono::steady_clock::now();
                c.ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
            }
    }

    void print_table() const
    {
        std::printf("%-20s %-6s %-15s %-11s %9s %9s %8s %9s\n", "input", "size", "converter", "calls", "Mchar/s",
                    "best", "ns/char", "module ×");
        const input *last = nullptr;
        for (const bench_case &c : cases_) {
            if (last != nullptr && c.in != last) std::printf("\n");
            last = c.in;
            double chars = static_cast<double>(c.in->t->chars());
            double med = median(c.ns);
            double ours = module_median(*c.in, c.who == nullptr ? calls::one : c.mode);
            std::printf("%-20s %-6s %-15s %-11s %9.1f %9.1f %8.2f %9.2f\n", c.in->label.c_str(), c.in->size,
                        c.who ? c.who->conv->name() : floor_name(c.floor), mode_name(c), chars / med * 1e3,
                        chars / min_of(c.ns) * 1e3, med / chars, med / ours);
        }
    }

    const input *find_input(const std::string &label, const char *size) const
    {
        for (const input &in : inputs_)
            if (in.label == label && std::strcmp(in.size, size) == 0) return &in;
        return nullptr;
    }

    const std::vector<input> &inputs() const { return inputs_; }

    // The module's chosen kernel on in: the first converter that reads it.
    double module_median(const input &in, calls mode) const
    {
        const entrant *module = nullptr;
        for (const bench_case &c : cases_) {
            if (c.in != &in || c.who == nullptr) continue;
            if (module == nullptr) module = c.who;
            if (c.who == module && c.mode == mode) return median(c.ns);
        }
        throw std::logic_error("the module has no such case");
    }

    // The median of one call of the converter of that role on in, or 0.
    double peer_median(const input &in, role what) const
    {
        for (const bench_case &c : cases_)
            if (c.in == &in && c.who != nullptr && c.who->what == what && c.mode == calls::one) return median(c.ns);
        return 0;
    }

    double floor_median(const input &in, floor_kind f) const
    {
        for (const bench_case &c : cases_)
            if (c.in == &in && c.who == nullptr && c.floor == f) return median(c.ns);
        return 0;
    }

private:
    size_t run(const bench_case &c)
    {
        const std::vector<unsigned char> &in = c.in->data();
        if (c.who == nullptr) return run_floor(c.floor, in, out_, index_);
        return c.who->conv->convert(in, c.in->how, c.mode, out_);
    }

    static size_t output_bound(const input &in)
    {
        return in.t->chars() * 4 + in.t->mix.unmappable * HEX_ESCAPE_BYTES + 64;
    }

    const options &opt_;
    std::vector<entrant> entrants_;
    std::vector<input> inputs_;
    std::vector<uint16_t> index_;
    std::vector<bench_case> cases_;
    std::vector<unsigned char> out_;
};

std::string percent(size_t part, size_t whole)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return s;
}

void describe(const text &t, const char_pools &p)
{
    const text_mix &m = t.mix;
    size_t n = t.chars();
    std::printf("  %-16s %s hanzi, %s punctuation and other, %s ASCII", t.name.c_str(), percent(m.hanzi, n).c_str(),
                percent(m.punctuation, n).c_str(), percent(m.ascii, n).c_str());
    if (m.unmappable) std::printf(", %s unmappable (%zu kinds)", percent(m.unmappable, n).c_str(), p.unmappable.size());
    std::printf("\n");
}

void pin(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        throw std::runtime_error("cannot run on CPU " + std::to_string(cpu) + ": " + std::strerror(errno));
}

// The translations of the catalogues with every character that some
// converter maps otherwise than the module, or that Big5 lacks, left out:
// real text, on which all converters can be held to the same bytes.
struct real_text {
    text t;
    std::string source; // what the run used, for the report
};

real_text catalogue_input(const options &o, const char_pools &pools, converter &module,
                          const std::vector<converter *> &all, size_t chars)
{
    if (!o.catalogues.empty()) {
        const catalogue_text cat = read_catalogues(o.catalogues);
        if (!cat.code_points.empty()) {
            std::map<uint32_t, bool> agreed;
            std::vector<uint32_t> kept;
            size_t left_out = 0;
            for (uint32_t c : cat.code_points) {
                auto [it, fresh] = agreed.try_emplace(c, false);
                if (fresh) {
                    const std::optional<std::string> want = module.map_one(c);
                    it->second = want && std::all_of(all.begin(), all.end(),
                                                     [&](converter *conv) { return conv->map_one(c) == want; });
                }
                if (it->second) kept.push_back(c);
                else ++left_out;
            }
            real_text r{tiled(text_of("catalogues", kept), chars, "catalogues"), ""};
            char s[256];
            std::snprintf(s, sizeof s,
                          "the %zu translations of the %zu catalogues in %s (%zu characters, repeated or cut "
                          "to size; %zu characters left out that a converter maps otherwise or Big5 lacks)",
                          cat.strings, cat.files, o.catalogues.c_str(), kept.size(), left_out);
            r.source = s;
            return r;
        }
    }
    return {catalogue_like_text(pools, chars, 4),
            "no catalogues found: catalogue-like text generated by the recipe in bench/texts.h"};
}

std::string module_output(converter &module, const text &t)
{
    std::vector<unsigned char> out(t.ucs4le.size() + 64);
    const size_t n = module.convert(t.ucs4le, unmappable::question, calls::one, out);
    return std::string(reinterpret_cast<const char *>(out.data()), n);
}

void print_jobs(const jobs_report &r, const text &tile)
{
    std::printf("\nbig5conv -q -j N -o /dev/null on a %.0f MiB file of %s (%zu characters, in the page cache), "
                "%u processors:\n",
                static_cast<double>(r.bytes) / (1 << 20), tile.name.c_str(), r.bytes / 4, r.processors);
    std::printf("  %-22s %8s %9s %9s %9s %9s\n", "-j", "threads", "GB/s", "best", "ns/char", "× -j 1");
    const double gb = static_cast<double>(r.bytes);
    const double one = r.rows.empty() ? 0 : median(r.rows.front().ns);
    for (const jobs_row &row : r.rows) {
        const double med = median(row.ns);
        std::printf("  %-22u %8u %9.2f %9.2f %9.3f %9.2f\n", row.jobs, row.threads, gb / med, gb / min_of(row.ns),
                    med / static_cast<double>(r.bytes / 4), one / med);
    }
    const double floor = median(r.pack_floor_ns);
    std::printf("  %-22s %8u %9.2f %9.2f %9.3f\n", "floor pack, all cores", r.processors, gb / floor,
                gb / min_of(r.pack_floor_ns), floor / static_cast<double>(r.bytes / 4));
    std::printf("  (GB/s: UCS-4LE input bytes per second of the whole process, medians; the floor in memory,\n"
                "  its threads started before the clock)\n");
}

int run_bench(const options &o)
{
    cpu_set_t all_cpus;
    sched_getaffinity(0, sizeof all_cpus, &all_cpus);
    if (o.cpu >= 0) pin(o.cpu);

    // The module's kernels, one row each: the one it chooses first, then
    // those it can be made to take (a kernel forced through the module's
    // test hook adds a line here), and the general path of a module built
    // without kernels, for reference.
    struct kernel {
        const char *name;
        std::string path;
        bool fast;
    };
    std::vector<kernel> kernels = {{"kernel chosen", o.module_path, true}};
    if (!o.scalar_path.empty()) kernels.push_back({"kernel scalar", o.scalar_path, true});
    if (!o.general_path.empty()) kernels.push_back({"kernel general", o.general_path, false});
    std::vector<std::unique_ptr<module_converter>> modules;
    for (const kernel &k : kernels) modules.push_back(open_module(k.path, k.name));
    // The C library reads GCONV_PATH at its first iconv_open.
    if (!o.gconv_dir.empty()) setenv("GCONV_PATH", o.gconv_dir.c_str(), 1);
    std::unique_ptr<converter> libc = open_iconv();
    std::unique_ptr<converter> libc_translit = open_iconv_translit();
    std::unique_ptr<converter> plugin;
    if (!o.gconv_dir.empty()) plugin = open_iconv_plugin();
    std::unique_ptr<converter> icu = open_icu();
    std::unique_ptr<module_converter> utf8_module;
    std::unique_ptr<converter> utf8_libc;
    if (!o.utf8_path.empty()) {
        utf8_module = open_module(o.utf8_path, "module");
        utf8_libc = open_iconv_from_utf8();
    }

    std::vector<entrant> entrants;
    for (size_t i = 0; i < kernels.size(); ++i) entrants.push_back({modules[i].get(), role::kernel, kernels[i].fast});
    entrants.push_back({libc.get(), role::iconv, false});
    entrants.push_back({libc_translit.get(), role::iconv_translit, false});
    if (plugin) entrants.push_back({plugin.get(), role::plugin, false});
    entrants.push_back({icu.get(), role::icu, false});
    std::vector<converter *> all;
    for (const entrant &e : entrants) all.push_back(e.conv);
    if (utf8_module) {
        entrants.push_back({utf8_module.get(), role::kernel, true, code_set::utf8});
        entrants.push_back({utf8_libc.get(), role::iconv, false, code_set::utf8});
    }
    // The pairs beside UCS-4LE to Big5: the module (the kernel it chooses),
    // then each kernel forced, then iconv(3) on the same bytes.
    struct other_pair {
        code_set set;
        const char *module_path;
        const char *file; // FROM%TO.so
        const char *to, *from; // iconv's names
    };
    const other_pair others[] = {
        {code_set::utf8, "", "UTF-8%BIG5.so", "", ""},
        {code_set::big5_utf8, BIG5BENCH_BIG5_UTF8_MODULE, "BIG5%UTF-8.so", "UTF-8", "BIG5"},
        {code_set::big5_ucs4le, BIG5BENCH_BIG5_UCS4LE_MODULE, "BIG5%UCS-4LE.so", "UCS-4LE", "BIG5"},
    };
    std::vector<std::unique_ptr<converter>> other_converters;
    for (const other_pair &p : others) {
        if (p.set == code_set::utf8 ? !utf8_module : std::string(p.module_path).empty()) continue;
        if (p.set != code_set::utf8) {
            other_converters.push_back(open_module(p.module_path, "module"));
            entrants.push_back({other_converters.back().get(), role::kernel, false, p.set});
        }
        for (const char *k : {"avx2", "sse2", "scalar"}) {
            static const char *const names[] = {"kernel avx2", "kernel sse2", "kernel scalar"};
            const char *name = names[std::string(k) == "avx2" ? 0 : std::string(k) == "sse2" ? 1 : 2];
            other_converters.push_back(open_module(std::string(BIG5BENCH_KERNEL_DIR) + "/" + k + "/" + p.file, name));
            entrants.push_back({other_converters.back().get(), role::kernel, false, p.set});
        }
        if (p.set != code_set::utf8) {
            other_converters.push_back(open_iconv_between(p.to, p.from));
            entrants.push_back({other_converters.back().get(), role::iconv, false, p.set});
        }
    }

    module_converter &module = *modules[0];
    char_pools pools = common_pools(module, all);
    shuffle_hanzi(pools, 0xB165);
    const auto chars = static_cast<size_t>(o.size_mib * 1024 * 1024 / 4);
    const auto large_chars = static_cast<size_t>(o.large_mib * 1024 * 1024 / 4);
    const text chinese = chinese_text(pools, chars, 1);
    const real_text real = catalogue_input(o, pools, module, all, chars);
    const text ascii = ascii_text(chars, 2);
    const text mixed = unmappable_text(pools, chars, 3);
    std::vector<input> inputs = {{"chinese", "cache", &chinese, unmappable::question, true},
                                 {real.t.name, "cache", &real.t, unmappable::question, true},
                                 {"ascii", "cache", &ascii, unmappable::question, true},
                                 {"unmappable 1/50 \"?\"", "cache", &mixed, unmappable::question, true},
                                 {"unmappable 1/50 hex", "cache", &mixed, unmappable::hex, true}};
    const std::vector<unsigned char> chinese_utf8 = utf8_of(chinese), ascii_utf8 = utf8_of(ascii),
                                     real_utf8 = utf8_of(real.t);
    if (utf8_module) {
        inputs.push_back(
            {"chinese UTF-8", "cache", &chinese, unmappable::question, true, code_set::utf8, &chinese_utf8});
        inputs.push_back({real.t.name + " UTF-8", "cache", &real.t, unmappable::question, true, code_set::utf8, &real_utf8});
        inputs.push_back({"ascii UTF-8", "cache", &ascii, unmappable::question, true, code_set::utf8, &ascii_utf8});
    }
    auto bytes_of = [](const std::string &s) { return std::vector<unsigned char>(s.begin(), s.end()); };
    const std::vector<unsigned char> chinese_big5 = bytes_of(module_output(module, chinese)),
                                     real_big5 = bytes_of(module_output(module, real.t)),
                                     ascii_big5 = bytes_of(module_output(module, ascii));
    for (const auto &[set, to] : {std::pair{code_set::big5_utf8, "UTF-8"}, std::pair{code_set::big5_ucs4le, "UCS-4LE"}}) {
        const std::string arrow = std::string(" Big5>") + to;
        if (set == code_set::big5_utf8 ? std::string(BIG5BENCH_BIG5_UTF8_MODULE).empty()
                                       : std::string(BIG5BENCH_BIG5_UCS4LE_MODULE).empty())
            continue;
        inputs.push_back({"chinese" + arrow, "cache", &chinese, unmappable::question, true, set, &chinese_big5});
        inputs.push_back({real.t.name + arrow, "cache", &real.t, unmappable::question, true, set, &real_big5});
        inputs.push_back({"ascii" + arrow, "cache", &ascii, unmappable::question, true, set, &ascii_big5});
    }
    text large_chinese, large_real;
    if (large_chars > 0) {
        large_chinese = tiled(chinese, large_chars, "chinese");
        large_real = tiled(real.t, large_chars, real.t.name);
        inputs.push_back({"chinese", "memory", &large_chinese, unmappable::question, false});
        inputs.push_back({real.t.name, "memory", &large_real, unmappable::question, false});
    }

    std::printf("big5bench: UCS-4LE to Big5; in cache %zu characters (%.2f MiB) per input, from memory %zu "
                "(%.0f MiB); %d runs after a warm-up\n",
                chars, o.size_mib, large_chars, o.large_mib, o.runs);
    std::printf("machine: %s, %u cores; %s; %s; build %s\n", cpu_model().c_str(), std::thread::hardware_concurrency(),
                libc_version().c_str(), icu_version().c_str(), BIG5BENCH_BUILD_TYPE);
    if (o.cpu >= 0) std::printf("pinned to CPU %d (all but the -j runs)\n", o.cpu);
    std::printf("module: %s\n", o.module_path.c_str());
    std::printf("kernels: chosen (the module as it is, with the kernel it chooses for this CPU)");
    if (!o.scalar_path.empty()) std::printf("; scalar (%s, the module forced to its scalar kernel)", o.scalar_path.c_str());
    if (!o.general_path.empty()) std::printf("; general (%s, the module built without its fast path)", o.general_path.c_str());
    if (plugin) std::printf("\niconv BIG5-GI: iconv(3) to BIG5-GI with GCONV_PATH=%s", o.gconv_dir.c_str());
    std::printf("\ninputs (hanzi pool: %zu characters that every converter maps alike, Zipf-distributed):\n",
                pools.hanzi.size());
    for (const text *t : {&chinese, &real.t, &ascii, &mixed}) describe(*t, pools);
    std::printf("  %s: %s\n", real.t.name.c_str(), real.source.c_str());
    if (utf8_module)
        std::printf("  chinese UTF-8: the chinese text in UTF-8 (%.2f bytes per character), through %s\n",
                    static_cast<double>(chinese_utf8.size()) / static_cast<double>(chinese.chars()),
                    o.utf8_path.c_str());
    if (large_chars > 0) std::printf("  from memory: the same texts repeated to size\n");
    std::printf("unmappable characters:\n");
    for (unmappable how : {unmappable::question, unmappable::hex}) {
        std::printf("  %s:", how == unmappable::hex ? "hex" : "\"?\"");
        for (const entrant &e : entrants)
            if (e.from == code_set::ucs4le && (e.conv == &module || e.what != role::kernel) && e.conv->does(how, true))
                std::printf(" %s: %s;", e.conv->name(), e.conv->unmappable_note(how));
        std::printf("\n");
    }
    std::printf("\n");
    std::fflush(stdout);

    bench_run b(o, entrants, inputs, direct_index(module.table()));
    b.warm_up_and_check();
    b.measure();
    b.print_table();
    std::printf("\nMchar/s and ns/char: medians; best: the fastest run; module ×: the chosen kernel's throughput\n"
                "divided by this row's (same input and calls; a floor against the module's one call).\n"
                "iconv's \"one call\" starts again after each unmappable character (the caller's loop).\n"
                "Floors: copy (memcpy of the input), pack (4 bytes read and 2 written per character, no table),\n"
                "lookups (the input and one entry of a 64 Ki direct index loaded per character).\n");

    std::optional<jobs_report> jobs;
    if (o.jobs_mib > 0 && !o.converter.empty()) {
        sched_setaffinity(0, sizeof all_cpus, &all_cpus);
        const unsigned processors = static_cast<unsigned>(CPU_COUNT(&all_cpus));
        std::vector<unsigned> js = {1};
        for (unsigned j : {2u, 4u, 8u, processors})
            if (j <= processors && std::find(js.begin(), js.end(), j) == js.end()) js.push_back(j);
        js.push_back(0);
        jobs_plan plan{o.converter, static_cast<size_t>(o.jobs_mib * 1024 * 1024), o.runs, js};
        jobs = measure_jobs(plan, chinese, module_output(module, chinese));
        print_jobs(*jobs, chinese);
    }

    // The targets of the speed issue, as ratios of medians of this run.
    std::vector<target> targets;
    auto faster = [&](const char *label, const char *size, role peer, const char *what, double want) {
        const input *in = b.find_input(label, size);
        const double p = in ? b.peer_median(*in, peer) : 0;
        targets.push_back(p > 0 ? target::at_least(what, p / b.module_median(*in, calls::one), want)
                                : target::not_measured(what, want, true, "no such case"));
    };
    auto within = [&](const input *in, double reference, const char *what, double want) {
        targets.push_back(in && reference > 0 ? target::at_most(what, b.module_median(*in, calls::one) / reference, want)
                                              : target::not_measured(what, want, false, "no such case"));
    };
    faster("chinese", "cache", role::iconv, "chinese, one call: module speed / iconv speed", 10);
    faster(real.t.name.c_str(), "cache", role::iconv, (real.t.name + ", one call: module speed / iconv speed").c_str(), 8);
    faster("unmappable 1/50 \"?\"", "cache", role::iconv_translit,
           "unmappable 1/50 \"?\": module speed / iconv//TRANSLIT speed", 6);
    if (plugin) {
        const input *in = b.find_input("chinese", "cache");
        targets.push_back(target::at_least("chinese, one call: iconv BIG5-GI speed / iconv speed",
                                           b.peer_median(*in, role::iconv) / b.peer_median(*in, role::plugin), 3));
    }
    const input *ascii_in = b.find_input("ascii", "cache");
    within(ascii_in, ascii_in ? b.floor_median(*ascii_in, floor_kind::pack) : 0, "ascii: module time / floor pack time", 1.2);
    for (const input &in : b.inputs())
        if (in.everyone)
            targets.push_back(target::at_most(in.label + ": module time, 4 KiB calls / one call",
                                              b.module_median(in, calls::small) / b.module_median(in, calls::one),
                                              1.25));
    const input *large = b.find_input("chinese", "memory");
    within(large, large ? b.floor_median(*large, floor_kind::pack) : 0, "chinese from memory: module time / floor pack time",
           2.5);
    if (jobs) {
        const double automatic = median(jobs->rows.back().ns), one = median(jobs->rows.front().ns);
        targets.push_back(target::at_most("-j 0, " + std::to_string(jobs->bytes >> 20) +
                                              " MiB: big5conv time / floor pack time, all cores",
                                          automatic / median(jobs->pack_floor_ns), 2));
        targets.push_back(target::at_most("-j 0 time / -j 1 time", automatic / one, 1));
    } else {
        targets.push_back(target::not_measured("-j 0: big5conv time / floor pack time, all cores", 2, false,
                                               "no converter or --jobs-file 0"));
    }
    if (utf8_module) {
        for (const std::string &label : {std::string("chinese UTF-8"), real.t.name + " UTF-8", std::string("ascii UTF-8")})
            faster(label.c_str(), "cache", role::iconv, (label + ", one call: module speed / iconv speed").c_str(), 8);
        for (const char *to : {"UTF-8", "UCS-4LE"})
            for (const std::string &label : {std::string("chinese"), std::string("ascii")}) {
                const std::string l = label + " Big5>" + to;
                faster(l.c_str(), "cache", role::iconv, (l + ", one call: module speed / iconv speed").c_str(), 3);
            }
    } else {
        targets.push_back(target::not_measured("UTF-8 to Big5, one call: module speed / iconv speed", 8, true,
                                               "no UTF-8 to Big5 module"));
    }
    std::printf("\n");
    print_targets(targets);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    options o = parse(argc, argv);
    try {
        return run_bench(o);
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "big5bench: %s\n", e.what());
        return 1;
    }
}
