// big5bench: how fast the module converts UCS-4LE to Big5, side by side with
// the C library's iconv(3), ICU and a memcpy of the input, in one process;
// and iconv(3) through our plug-in for it (BIG5-GI) beside the library's own
// BIG5.
//
// Every converter converts the same seeded inputs (Chinese prose, ASCII
// prose, Chinese prose with one unmappable character in 50 written as "?" or
// as a hex escape) in one call and in calls of 4 KiB of output room. After a
// warm-up run that also checks that all converters wrote the same bytes, the
// cases take turns for the given number of runs, and the table gives the
// median and best throughput of each and the module's ratio to each peer.
//
// Usage: big5bench [--quick] [--runs N] [--size MiB] [--module PATH] [--general PATH|none] [--gconv DIR|none]
//                  [--cpu N]

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/converters.h"
#include "bench/texts.h"

namespace {

using namespace bench;

struct options {
    int runs = 11;
    double size_mib = 4;
    std::string module_path = BIG5BENCH_MODULE;
    std::string general_path = BIG5BENCH_GENERAL_MODULE; // empty: none
    std::string gconv_dir = BIG5BENCH_GCONV_DIR;          // empty: none
    int cpu = -1;                                         // -1: not pinned
};

// Prints the usage after why, to stderr and exiting 2 for a mistake, to
// stdout and exiting 0 when asked for.
[[noreturn]] void usage(const char *why, bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "big5bench: %s\n"
                 "usage: big5bench [--quick] [--runs N] [--size MiB] [--module PATH] [--general PATH|none]\n"
                 "                 [--gconv DIR|none] [--cpu N]\n"
                 "  --quick        short runs (0.25 MiB per input, 3 runs): checks that it works\n"
                 "  --runs N       timed runs of each case after the warm-up (default 11)\n"
                 "  --size MiB     UCS-4LE bytes of each input, in MiB (default 4)\n"
                 "  --module PATH  the module to measure (default: the one this build made)\n"
                 "  --general PATH the same module built with the general path only, for comparison\n"
                 "                 (default: the copy this build made; none: leave it out)\n"
                 "  --gconv DIR    the directory of the iconv(3) plug-in BIG5-GI.so and its gconv-modules\n"
                 "                 (default: the one this build made; none: leave it out)\n"
                 "  --cpu N        run on CPU N only (fewer migrations on a busy machine)\n",
                 why);
    std::exit(asked ? 0 : 2);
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
        if (a == "--quick") {
            o.runs = 3;
            o.size_mib = 0.25;
        } else if (a == "--runs") {
            o.runs = std::atoi(value().c_str());
            if (o.runs < 1) usage("--runs wants a count of at least 1");
        } else if (a == "--size") {
            o.size_mib = std::atof(value().c_str());
            if (!(o.size_mib > 0 && o.size_mib <= 1024)) usage("--size wants MiB above 0, at most 1024");
        } else if (a == "--module") {
            o.module_path = value();
        } else if (a == "--general") {
            o.general_path = value();
            if (o.general_path == "none") o.general_path.clear();
        } else if (a == "--gconv") {
            o.gconv_dir = value();
            if (o.gconv_dir == "none") o.gconv_dir.clear();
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

// Who a converter is for the ratios: the module measured, a reference copy
// of it, or a peer.
enum class role { module, general, iconv, plugin, icu };

struct entrant {
    converter *conv;
    role what;
};

// One input and what its unmappable characters become.
struct input {
    std::string label;
    const text *t;
    unmappable how;
};

// One converter on one input in one way; the memcpy floor has no converter.
struct bench_case {
    const input *in;
    const entrant *who; // null: the memcpy floor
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
    // The first entrant is the module whose ratios the table gives.
    bench_run(const options &o, std::vector<entrant> entrants, std::vector<input> inputs)
        : opt_(o), entrants_(std::move(entrants)), inputs_(std::move(inputs))
    {
        size_t out_max = 0, in_max = 0;
        for (const input &in : inputs_) {
            out_max = std::max(out_max, output_bound(in));
            in_max = std::max(in_max, in.t->ucs4le.size());
        }
        out_.assign(out_max, 0);
        floor_.assign(in_max, 0);
        for (const input &in : inputs_) {
            for (const entrant &e : entrants_)
                if (e.conv->does(in.how, in.t->mix.unmappable != 0))
                    for (calls m : {calls::one, calls::small}) cases_.push_back({&in, &e, m, {}});
            cases_.push_back({&in, nullptr, calls::one, {}});
        }
    }

    // One untimed run of every case, which also checks that every converter
    // wrote what the module wrote in one call.
    void warm_up_and_check()
    {
        std::string reference;
        for (bench_case &c : cases_) {
            if (c.who == nullptr) {
                run(c);
                continue;
            }
            std::string got(reinterpret_cast<const char *>(out_.data()), run(c));
            if (c.who == &entrants_[0] && c.mode == calls::one) {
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
        std::printf("%-20s %-15s %-11s %9s %9s %8s %9s\n", "input", "converter", "calls", "Mchar/s", "best",
                    "ns/char", "module ×");
        const input *last = nullptr;
        for (const bench_case &c : cases_) {
            if (last != nullptr && c.in != last) std::printf("\n");
            last = c.in;
            double chars = static_cast<double>(c.in->t->chars());
            double med = median(c.ns);
            double ours = module_median(c.in, c.who == nullptr ? calls::one : c.mode);
            std::printf("%-20s %-15s %-11s %9.1f %9.1f %8.2f %9.2f\n", c.in->label.c_str(),
                        c.who ? c.who->conv->name() : "memcpy", mode_name(c), chars / med * 1e3,
                        chars / min_of(c.ns) * 1e3, med / chars, med / ours);
        }
    }

    // The targets, as ratios of medians measured in this run; a
    // peer with two ways of doing the same work is taken at its faster.
    void print_targets() const
    {
        std::printf("%-54s %9s  %s\n", "target", "measured", "met");
        auto row = [](const std::string &what, double measured, double want) {
            std::printf("%-54s %9.2f  %s\n", what.c_str(), measured, measured >= want ? "yes" : "no");
        };
        for (const input &in : inputs_) {
            double ours = module_median(&in, calls::one);
            double vs_iconv = fastest(&in, role::iconv) / ours;
            double vs_icu = fastest(&in, role::icu) / ours;
            if (in.t->mix.unmappable == 0) {
                row(in.label + ", one call: module ÷ iconv >= 5", vs_iconv, 5);
                row(in.label + ", one call: module ÷ ICU > 1", vs_icu, 1.0000001);
            } else {
                row(in.label + ", one call: module ÷ iconv >= 3", vs_iconv, 3);
            }
        }
        for (const input &in : inputs_) {
            double plugin = fastest(&in, role::plugin);
            if (plugin != 0 && in.label == "chinese")
                row(in.label + ", one call: iconv BIG5-GI ÷ iconv >= 3", fastest(&in, role::iconv) / plugin, 3);
        }
        for (const input &in : inputs_)
            row(in.label + ", 4 KiB calls ÷ one call >= 1/1.5",
                module_median(&in, calls::one) / module_median(&in, calls::small), 1 / 1.5);
    }

private:
    size_t run(const bench_case &c)
    {
        const std::vector<unsigned char> &in = c.in->t->ucs4le;
        if (c.who == nullptr) {
            std::memcpy(floor_.data(), in.data(), in.size());
            asm volatile("" : : "r"(floor_.data()) : "memory"); // the copy must happen
            return in.size();
        }
        return c.who->conv->convert(in, c.in->how, c.mode, out_);
    }

    static size_t output_bound(const input &in)
    {
        return in.t->chars() * 2 + in.t->mix.unmappable * HEX_ESCAPE_BYTES + 64;
    }

    double module_median(const input *in, calls mode) const
    {
        for (const bench_case &c : cases_)
            if (c.in == in && c.who == &entrants_[0] && c.mode == mode) return median(c.ns);
        throw std::logic_error("the module has no such case");
    }

    // The smallest median of one call among the converters of a role.
    double fastest(const input *in, role what) const
    {
        double best = 0;
        for (const bench_case &c : cases_)
            if (c.in == in && c.who != nullptr && c.who->what == what && c.mode == calls::one)
                best = best == 0 ? median(c.ns) : std::min(best, median(c.ns));
        return best;
    }

    const options &opt_;
    std::vector<entrant> entrants_;
    std::vector<input> inputs_;
    std::vector<bench_case> cases_;
    std::vector<unsigned char> out_;
    std::vector<unsigned char> floor_;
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
    std::printf("  %-16s %s hanzi, %s punctuation, %s ASCII", t.name.c_str(), percent(m.hanzi, n).c_str(),
                percent(m.punctuation, n).c_str(), percent(m.ascii, n).c_str());
    if (m.unmappable) std::printf(", %s unmappable (%zu kinds)", percent(m.unmappable, n).c_str(), p.unmappable.size());
    std::printf("\n");
}

void pin(int cpu)
{
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        throw std::runtime_error("cannot run on CPU " + std::to_string(cpu) + ": " + std::strerror(errno));
}

int run_bench(const options &o)
{
    pin(o.cpu);
    // The C library reads GCONV_PATH at its first iconv_open.
    if (!o.gconv_dir.empty()) setenv("GCONV_PATH", o.gconv_dir.c_str(), 1);
    std::unique_ptr<module_converter> module = open_module(o.module_path, "module");
    std::unique_ptr<module_converter> general;
    if (!o.general_path.empty()) general = open_module(o.general_path, "general path");
    std::unique_ptr<converter> libc = open_iconv();
    std::unique_ptr<converter> libc_translit = open_iconv_translit();
    std::unique_ptr<converter> plugin;
    if (!o.gconv_dir.empty()) plugin = open_iconv_plugin();
    std::unique_ptr<converter> icu = open_icu();

    std::vector<entrant> entrants = {{module.get(), role::module}};
    if (general) entrants.push_back({general.get(), role::general});
    entrants.push_back({libc.get(), role::iconv});
    entrants.push_back({libc_translit.get(), role::iconv});
    if (plugin) entrants.push_back({plugin.get(), role::plugin});
    entrants.push_back({icu.get(), role::icu});
    std::vector<converter *> all;
    for (const entrant &e : entrants) all.push_back(e.conv);

    char_pools pools = common_pools(*module, all);
    shuffle_hanzi(pools, 0xB165);
    size_t chars = static_cast<size_t>(o.size_mib * 1024 * 1024 / 4);
    text chinese = chinese_text(pools, chars, 1);
    text ascii = ascii_text(chars, 2);
    text mixed = unmappable_text(pools, chars, 3);

    std::printf("big5bench: UCS-4LE to Big5, %zu characters (%.2f MiB) per input, %d runs after a warm-up\n", chars,
                o.size_mib, o.runs);
    std::printf("machine: %s, %u cores; %s; %s; build %s\n", cpu_model().c_str(), std::thread::hardware_concurrency(),
                libc_version().c_str(), icu_version().c_str(), BIG5BENCH_BUILD_TYPE);
    if (o.cpu >= 0) std::printf("pinned to CPU %d\n", o.cpu);
    std::printf("module: %s\n", o.module_path.c_str());
    if (general) std::printf("general path: %s (the same module built without its fast path)\n", o.general_path.c_str());
    if (plugin) std::printf("iconv BIG5-GI: iconv(3) to BIG5-GI with GCONV_PATH=%s\n", o.gconv_dir.c_str());
    std::printf("inputs (hanzi pool: %zu characters that every converter maps alike, Zipf-distributed):\n",
                pools.hanzi.size());
    for (const text *t : {&chinese, &ascii, &mixed}) describe(*t, pools);
    std::printf("unmappable characters:\n");
    for (unmappable how : {unmappable::question, unmappable::hex}) {
        std::printf("  %s:", how == unmappable::hex ? "hex" : "\"?\"");
        for (const entrant &e : entrants)
            if (e.what != role::general && e.conv->does(how, true))
                std::printf(" %s: %s;", e.conv->name(), e.conv->unmappable_note(how));
        std::printf("\n");
    }
    std::printf("\n");
    std::fflush(stdout);

    bench_run b(o, entrants,
                {{"chinese", &chinese, unmappable::question},
                 {"ascii", &ascii, unmappable::question},
                 {"unmappable 1/50 \"?\"", &mixed, unmappable::question},
                 {"unmappable 1/50 hex", &mixed, unmappable::hex}});
    b.warm_up_and_check();
    b.measure();
    b.print_table();
    std::printf("\nMchar/s and ns/char: medians; best: the fastest run; module ×: the module's throughput\n"
                "divided by this row's (same input and calls; the floor against the module's one call).\n"
                "iconv's \"one call\" starts again after each unmappable character (the caller's loop).\n\n");
    b.print_targets();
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
