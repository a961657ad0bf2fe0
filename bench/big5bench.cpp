// What: big5bench, how fast the modules convert beside the C library's
// iconv(3) (its own BIG5, and BIG5-GI through our plug-in), ICU and the
// floors of the machine, in one process; and how fast big5conv -j converts
// a large file. Each pair converts the same texts in its source code set,
// in cache in one call and in 4 KiB calls, its fast kernels also from
// memory; a row per kernel of the module and its general path.
// Contract: every converter writes the module's bytes (checked in the
// warm-up, or the run stops); the table gives medians and best runs, the
// targets are ratios of medians of this one run. Usage: usage() below;
// the figures and how to read them: docs/benchmark.md.
// Why: speed is measured here, never in timed tests.

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "bench/module_file.h"
#include "bench/targets.h"
#include "bench/texts.h"
#include "bench/whole_process.h"
#include "tests/support/module_loader.h"

namespace {

using namespace bench;

struct options {
    int runs = 11;
    double size_mib = 4;      // inputs in cache
    double large_mib = 256;   // inputs from memory; 0: none
    double jobs_mib = 1024;   // the file for big5conv -j; 0: none
    double process_mib = 48;  // the UTF-8 file for big5conv against iconv(1); 0: none
    std::string modules = BIG5BENCH_MODULE_DIR;     // the modules measured, FROM%TO.so
    bool kernel_rows = true;                        // a row for each kernel and the general path
    std::vector<std::string> pairs;                 // FROM%TO of the pairs to run; empty: all
    std::string converter = BIG5BENCH_CONVERTER;    // empty: none
    std::string gconv_dir = BIG5BENCH_GCONV_DIR;    // empty: none
    std::string catalogues = DEFAULT_CATALOGUE_DIR; // empty: the generated text
    int cpu = -1;                                   // -1: not pinned
};

// Prints the usage after why, to stderr and exiting 2 for a mistake, to
// stdout and exiting 0 when asked for.
[[noreturn]] void usage(const char *why, bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "big5bench: %s\n"
                 "usage: big5bench [--quick] [--runs N] [--size MiB] [--large MiB] [--jobs-file MiB]\n"
                 "                 [--process-file MiB]\n"
                 "                 [--modules DIR] [--kernels all|none] [--pairs FROM%%TO,...]\n"
                 "                 [--converter PATH|none] [--gconv DIR|none] [--catalogues DIR|none] [--cpu N]\n"
                 "  --quick           small inputs and 3 runs: checks that it works\n"
                 "  --runs N          timed runs of each case after the warm-up (default 11)\n"
                 "  --size MiB        UCS-4LE bytes of each input in cache (default 4)\n"
                 "  --large MiB       UCS-4LE bytes of the inputs from memory (default 256; 0: none)\n"
                 "  --jobs-file MiB   the file that big5conv -j converts (default 1024; 0: none)\n"
                 "  --process-file MiB  the UTF-8 file of real text that big5conv and iconv(1) convert as\n"
                 "                    whole processes, to Big5 and back (default 48, about 50 MB; 0: none)\n"
                 "  --modules DIR     where the modules to measure are, as FROM%%TO.so (default: %s);\n"
                 "                    UCS-4LE%%BIG5.so must be there, a pair without its module is left out\n"
                 "  --kernels all     a row for each kernel of each module and its general path, taken in\n"
                 "                    turn in the same module (default; none: the kernel each module chooses)\n"
                 "  --pairs LIST      only these pairs, for example UCS-4LE%%BIG5,UTF-8%%BIG5 (default: all)\n"
                 "  --converter PATH  the big5conv whose -j to measure (default: this build's; none: no -j)\n"
                 "  --gconv DIR       the directory of the iconv(3) plug-in BIG5-GI.so and its gconv-modules\n"
                 "                    (default: the one this build made; none: leave it out)\n"
                 "  --catalogues DIR  the zh_TW message catalogues (default %s;\n"
                 "                    none: the generated catalogue-like text)\n"
                 "  --cpu N           run the single-threaded cases on CPU N only\n",
                 why, BIG5BENCH_MODULE_DIR, DEFAULT_CATALOGUE_DIR);
    std::exit(asked ? 0 : 2);
}

double mib_value(const std::string &a, const std::string &v, double least)
{
    const double x = std::atof(v.c_str());
    if (!(x >= least && x <= 4096)) usage((a + " wants MiB from " + std::to_string(least) + " to 4096").c_str());
    return x;
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= s.size();) {
        size_t end = s.find(sep, at);
        if (end == std::string::npos) end = s.size();
        if (end > at) parts.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return parts;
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
            o.size_mib = 0.125;
            o.large_mib = 1;
            o.jobs_mib = 8;
            o.process_mib = 1;
        } else if (a == "--runs") {
            o.runs = std::atoi(value().c_str());
            if (o.runs < 1) usage("--runs wants a count of at least 1");
        } else if (a == "--size") {
            o.size_mib = mib_value(a, value(), 0.0625);
        } else if (a == "--large") {
            o.large_mib = mib_value(a, value(), 0);
        } else if (a == "--jobs-file") {
            o.jobs_mib = mib_value(a, value(), 0);
        } else if (a == "--process-file") {
            o.process_mib = mib_value(a, value(), 0);
        } else if (a == "--modules") {
            o.modules = value();
        } else if (a == "--kernels") {
            const std::string v = value();
            if (v != "all" && v != "none") usage("--kernels wants all or none");
            o.kernel_rows = v == "all";
        } else if (a == "--pairs") {
            o.pairs = split(value(), ',');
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
            usage("converts the same inputs through the modules, iconv(3) and ICU and prints a table", true);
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
// Toward Big5 the plug-in's conversions are two steps, the C library's into
// its internal form (WCHAR_T) and ours from it; three rows measure what that
// chain allows: libc_step, the C library's step alone (it writes UCS-4);
// libc_chain, the same step followed by the library's own step to UCS-2LE (a
// plain pack of 2 bytes a character, as many as a hanzi takes in Big5);
// plugin_step, our step alone (from WCHAR_T, on UCS-4LE input), and
// libc_big5_step, the library's own BIG5 step alone beside it (also on the
// texts with unmappable characters, where the caller's loop meets EILSEQ in
// the step itself).
enum class role { kernel, iconv, iconv_translit, plugin, icu, libc_step, libc_chain, plugin_step, libc_big5_step };

// Whether a converter of that role writes the pair's target code set (the
// references of the plug-in's chain may write another, and are left out of
// the texts with unmappable characters).
bool writes_target(role r) { return r != role::libc_step && r != role::libc_chain; }

enum class code_set { ucs4le, utf8, big5 };

// A pair the modules convert, and the names its peers know the two code
// sets by.
struct pair_kind {
    const char *name;   // FROM%TO: the module is FROM%TO.so
    code_set from, to;
    const char *suffix; // after the text's name in the labels of its inputs
    const char *iconv_from, *iconv_to;   // the C library's own converter
    const char *plugin_from, *plugin_to; // through our plug-in BIG5-GI
    const char *icu_from, *icu_to;
};

// The first is the pair whose module every run needs: it makes the Big5
// text that the pairs reading Big5 read.
const pair_kind PAIRS[] = {
    {"UCS-4LE%BIG5", code_set::ucs4le, code_set::big5, "", "UCS-4LE", "BIG5", "UCS-4LE", "BIG5-GI", "UTF-32LE", "Big5"},
    {"UTF-8%BIG5", code_set::utf8, code_set::big5, " UTF-8>Big5", "UTF-8", "BIG5", "UTF-8", "BIG5-GI", "UTF-8", "Big5"},
    {"BIG5%UTF-8", code_set::big5, code_set::utf8, " Big5>UTF-8", "BIG5", "UTF-8", "BIG5-GI", "UTF-8", "Big5", "UTF-8"},
    {"BIG5%UCS-4LE", code_set::big5, code_set::ucs4le, " Big5>UCS-4LE", "BIG5", "UCS-4LE", "BIG5-GI", "UCS-4LE", "Big5",
     "UTF-32LE"},
    // CP950 written from the same text and read from the same Big5 text,
    // by the same kernels with CP950's table.
    {"UCS-4LE%CP950", code_set::ucs4le, code_set::big5, " UCS-4LE>CP950", "UCS-4LE", "CP950", "UCS-4LE", "CP950-GI",
     "UTF-32LE", "windows-950"},
    {"UTF-8%CP950", code_set::utf8, code_set::big5, " UTF-8>CP950", "UTF-8", "CP950", "UTF-8", "CP950-GI", "UTF-8",
     "windows-950"},
    {"CP950%UTF-8", code_set::big5, code_set::utf8, " CP950>UTF-8", "CP950", "UTF-8", "CP950-GI", "UTF-8",
     "windows-950", "UTF-8"},
    {"CP950%UCS-4LE", code_set::big5, code_set::ucs4le, " CP950>UCS-4LE", "CP950", "UCS-4LE", "CP950-GI", "UCS-4LE",
     "windows-950", "UTF-32LE"},
};
constexpr size_t PAIR_COUNT = std::size(PAIRS);

struct entrant {
    converter *conv;
    role what;
    bool fast;   // measured from memory too
    size_t pair; // index into PAIRS
};

// One input of one pair and what its unmappable characters become.
struct input {
    std::string label;
    const char *size; // "cache" or "memory"
    const text *t;
    unmappable how;
    bool everyone; // peers and slow kernels too, in calls of both kinds; else fast kernels in one call
    size_t pair;
    const std::vector<unsigned char> *bytes;    // t in the pair's source code set
    const std::vector<unsigned char> *expected; // t in its target code set, or null (it has unmappable characters)
    const std::vector<unsigned char> &data() const { return *bytes; }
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

// The extra untimed runs of a case that follows a case on another input.
constexpr int INPUT_WARM_UPS = 2;

class bench_run {
public:
    // On each input, the first entrant that reads it is the module's chosen
    // kernel, whose ratios the table gives and whose output every other
    // converter must write.
    bench_run(const options &o, std::vector<entrant> entrants, std::vector<input> inputs, floor_tables tables)
        : opt_(o), entrants_(std::move(entrants)), inputs_(std::move(inputs)), tables_(std::move(tables))
    {
        size_t out_max = 0, in_max = 0;
        for (const input &in : inputs_) {
            out_max = std::max(out_max, output_bound(in));
            in_max = std::max(in_max, in.data().size());
        }
        out_.assign(std::max(out_max, in_max), 0);
        for (const input &in : inputs_) {
            for (const entrant &e : entrants_) {
                if (e.pair != in.pair || !e.conv->does(in.how, in.t->mix.unmappable != 0) || (!in.everyone && !e.fast))
                    continue;
                if (!writes_target(e.what) && in.t->mix.unmappable != 0) continue;
                cases_.push_back({&in, &e, floor_kind::copy, calls::one, {}});
                if (in.everyone) cases_.push_back({&in, &e, floor_kind::copy, calls::small, {}});
            }
            if (in.how == unmappable::question && in.pair == 0)
                for (floor_kind f : {floor_kind::copy, floor_kind::pack, floor_kind::lookups})
                    cases_.push_back({&in, nullptr, f, calls::one, {}});
            // Reading Big5: a copy of the input, the walk and one lookup a
            // code, the output's stores alone.
            if (PAIRS[in.pair].from == code_set::big5 && in.expected != nullptr)
                for (floor_kind f : {floor_kind::copy, floor_kind::read_lookups, floor_kind::stores})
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
            if (c.who == nullptr || !writes_target(c.who->what)) {
                run(c);
                continue;
            }
            std::string got(reinterpret_cast<const char *>(out_.data()), run(c));
            if (c.in != last) {
                last = c.in;
                reference = got;
                if (c.in->expected != nullptr &&
                    got != std::string(c.in->expected->begin(), c.in->expected->end()))
                    throw std::runtime_error(std::string(c.who->conv->name()) + " on " + c.in->label +
                                             " did not write the text it was made from");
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
        const input *last = nullptr;
        for (int r = 0; r < opt_.runs; ++r)
            for (size_t k = 0; k < n; ++k) {
                bench_case &c = cases_[(k + static_cast<size_t>(r)) % n];
                // Untimed runs first, so that every timed run finds the
                // caches as its own case leaves them, whatever ran before.
                // After a case on other bytes one run does not bring them
                // back: with one only, the first case of each input (the
                // module's chosen kernel) measured 10-50% slower than the
                // same code one row further down.
                const int untimed = c.in == last ? 1 : 1 + INPUT_WARM_UPS;
                last = c.in;
                for (int u = 0; u < untimed; ++u) run(c);
                auto t0 = std::chrono::steady_clock::now();
                run(c);
                auto t1 = std::chrono::steady_clock::now();
                c.ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
            }
    }

    void print_table() const
    {
        std::printf("%-24s %-6s %-15s %-11s %9s %9s %8s %9s\n", "input", "size", "converter", "calls", "Mchar/s",
                    "best", "ns/char", "module ×");
        const input *last = nullptr;
        for (const bench_case &c : cases_) {
            if (last != nullptr && c.in != last) std::printf("\n");
            last = c.in;
            double chars = static_cast<double>(c.in->t->chars());
            double med = median(c.ns);
            double ours = module_median(*c.in, c.who == nullptr ? calls::one : c.mode);
            std::printf("%-24s %-6s %-15s %-11s %9.1f %9.1f %8.2f %9.2f\n", c.in->label.c_str(), c.in->size,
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
    double peer_median(const input &in, role what, calls mode = calls::one) const
    {
        for (const bench_case &c : cases_)
            if (c.in == &in && c.who != nullptr && c.who->what == what && c.mode == mode) return median(c.ns);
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
        if (c.who == nullptr)
            return run_floor(c.floor, in, out_, tables_, c.in->expected != nullptr ? c.in->expected->size() : 0);
        return c.who->conv->convert(in, c.in->how, c.mode, out_);
    }

    static size_t output_bound(const input &in)
    {
        return in.t->chars() * 4 + in.t->mix.unmappable * HEX_ESCAPE_BYTES + 64;
    }

    const options &opt_;
    std::vector<entrant> entrants_;
    std::vector<input> inputs_;
    floor_tables tables_;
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
    text whole;         // the text before it was repeated or cut to size
    std::string source; // what the run used, for the report
};

real_text catalogue_input(const options &o, const char_pools &pools, const std::function<bool(uint32_t)> &agrees,
                          size_t chars)
{
    if (!o.catalogues.empty()) {
        const catalogue_text cat = read_catalogues(o.catalogues);
        if (!cat.code_points.empty()) {
            std::map<uint32_t, bool> agreed;
            std::vector<uint32_t> kept;
            size_t left_out = 0;
            for (uint32_t c : cat.code_points) {
                auto [it, fresh] = agreed.try_emplace(c, false);
                if (fresh) it->second = agrees(c);
                if (it->second) kept.push_back(c);
                else ++left_out;
            }
            text whole = text_of("catalogues", kept);
            real_text r{tiled(whole, chars, "catalogues"), std::move(whole), ""};
            char s[256];
            std::snprintf(s, sizeof s,
                          "the %zu translations of the %zu catalogues in %s (%zu characters, repeated or cut "
                          "to size; %zu characters left out that a converter maps otherwise or Big5 lacks)",
                          cat.strings, cat.files, o.catalogues.c_str(), kept.size(), left_out);
            r.source = s;
            return r;
        }
    }
    text made = catalogue_like_text(pools, chars, 4);
    return {made, made, "no catalogues found: catalogue-like text generated by the recipe in bench/texts.h"};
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

// The commit of the source tree this benchmark was built from, as git tells
// it now, or "unknown".
std::string source_commit()
{
    auto run = [](const std::string &command) {
        std::string got;
        if (FILE *p = popen(command.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p) != nullptr) got += buf;
            if (pclose(p) != 0) return std::string();
        }
        while (!got.empty() && got.back() == '\n') got.pop_back();
        return got;
    };
    const std::string git = "git -C '" + std::string(BIG5BENCH_SOURCE_DIR) + "' ";
    std::string commit = run(git + "log -1 --format='%h %cd' --date=format:%Y-%m-%d 2>/dev/null");
    if (commit.empty()) return "unknown";
    if (!run(git + "status --porcelain --untracked-files=no 2>/dev/null").empty())
        commit += ", with uncommitted changes";
    return commit;
}

// A directory as the header prints it: relative to the source tree where it
// lies inside it (the build's own), so that a pasted run names no path of
// one machine; as given otherwise.
std::string shown_path(const std::string &dir)
{
    const std::string source = std::string(BIG5BENCH_SOURCE_DIR) + "/";
    return dir.compare(0, source.size(), source) == 0 ? dir.substr(source.size()) : dir;
}

std::string kib(size_t bytes)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.1f KiB", static_cast<double>(bytes) / 1024);
    return s;
}

// The bytes of one character in a code set other than Big5.
std::vector<unsigned char> encoded(uint32_t c, code_set set)
{
    const text t = text_of("", {c});
    return set == code_set::utf8 ? utf8_of(t) : t.ucs4le;
}

// What the modules of one pair are in this run: the module, then a copy per
// kernel that this CPU runs, then the general path.
struct pair_modules {
    const pair_kind *kind;
    size_t index;
    std::vector<std::unique_ptr<module_converter>> rows;
    std::vector<std::string> not_run;    // kernels that this CPU does not run
    std::optional<allocation_tally> state; // what the module's state took from the heap
    module_converter &module() const { return *rows.front(); }
};

// The sample that a state converts to make its choice: one ASCII letter.
std::vector<unsigned char> sample_in(code_set set)
{
    return set == code_set::ucs4le ? std::vector<unsigned char>{'a', 0, 0, 0} : std::vector<unsigned char>{'a'};
}

// The module of PAIRS[index] as it chooses its kernel.
const converter &pairs_module(const std::vector<pair_modules> &pairs, size_t index)
{
    for (const pair_modules &m : pairs)
        if (m.index == index) return m.module();
    throw std::logic_error("no such pair");
}

// What one conversion of the pair's chosen kernel allocated (nothing where
// allocations are not counted).
struct conversion_tally {
    const pair_modules *pair;
    std::optional<allocation_tally> tally;
};

std::optional<pair_modules> open_pair(const options &o, size_t index)
{
    const pair_kind &p = PAIRS[index];
    const std::string file = std::string(p.name) + ".so";
    if (!o.pairs.empty() && std::find(o.pairs.begin(), o.pairs.end(), p.name) == o.pairs.end() && index != 0)
        return std::nullopt;
    const std::string main_path = o.modules + "/" + file;
    if (!std::filesystem::exists(main_path)) {
        if (index == 0) throw std::runtime_error("no module " + main_path);
        return std::nullopt;
    }
    pair_modules m{&p, index, {}, {}, {}};
    m.rows.push_back(open_module(main_path, "kernel chosen"));
    m.state = m.rows.back()->state_allocation(sample_in(p.from));
    if (o.kernel_rows) {
        // Each kernel of the module, as it lists them, then "general".
        const test::module listing(main_path);
        for (const test::module::kernel_name &k : listing.kernels()) {
            if (!k.runs_here) {
                m.not_run.push_back(k.name);
                continue;
            }
            m.rows.push_back(open_module(main_path, "kernel " + k.name, k.name));
            m.rows.back()->state_allocation(sample_in(p.from));
        }
    }
    return m;
}

// The plug-in's two-step conversions toward BIG5-GI against what their
// first step, the C library's, allows: in one call, the chain no slower
// than its two steps alone, and the library's BIG5 against its first step
// alone, the most the plug-in's ratio to it can be (held to the plug-in's
// target); in one call and in 4 KiB calls, where the first step converts a
// whole buffer again and again, the chain no slower than the library's same
// step followed by its own plain step to UCS-2LE.
std::vector<target> chain_targets(const bench_run &b, const std::vector<pair_modules> &pairs, const std::string &real)
{
    std::vector<target> targets;
    for (const pair_modules &m : pairs) {
        const pair_kind &p = *m.kind;
        if (p.to != code_set::big5 || std::strcmp(p.plugin_to, "BIG5-GI") != 0) continue;
        for (const std::string &text : {std::string("chinese"), real}) {
            const input *in = b.find_input(text + p.suffix, "cache");
            const input *wide = b.find_input(text, "cache"); // the same text in UCS-4LE (WCHAR_T)
            if (in == nullptr || b.peer_median(*in, role::plugin) == 0) continue;
            const double chain = b.peer_median(*in, role::plugin), first = b.peer_median(*in, role::libc_step);
            const double ours = wide ? b.peer_median(*wide, role::plugin_step) : 0;
            const std::string sum = in->label + ", one call: iconv BIG5-GI time / its two steps alone";
            targets.push_back(ours > 0 ? target::at_most(sum, chain / (first + ours), 1.1)
                                       : target::not_measured(sum, 1.1, false, "no UCS-4LE pair (--pairs)"));
            targets.push_back(target::at_least(in->label + ", one call: iconv time / iconv to WCHAR_T time "
                                                           "(plug-in's most)",
                                               b.peer_median(*in, role::iconv) / first,
                                               p.from == code_set::utf8 ? 5 : 3));
            for (calls mode : {calls::one, calls::small}) {
                if (mode == calls::small && text != "chinese") continue;
                targets.push_back(target::at_most(
                    in->label + (mode == calls::one ? ", one call" : ", 4 KiB calls") +
                        ": iconv BIG5-GI time / iconv to UCS-2LE time",
                    b.peer_median(*in, role::plugin, mode) / b.peer_median(*in, role::libc_chain, mode), 1));
            }
        }
    }
    return targets;
}

// Every target that this run can measure, as ratios of medians of the run,
// grouped by what they measure.
std::vector<target> collect_targets(const bench_run &b, const std::vector<pair_modules> &pairs, const std::string &real,
                                    const std::optional<jobs_report> &jobs, const std::vector<process_row> &processes,
                                    const std::vector<conversion_tally> &converting)
{
    std::vector<target> targets;
    std::string group;
    auto add = [&](target t) {
        t.group = group;
        targets.push_back(std::move(t));
    };
    // The chosen kernel's speed on label against the peer's.
    auto faster = [&](const std::string &label, role peer, const char *peer_name, double want) {
        const std::string what = label + ", one call: module speed / " + peer_name + " speed";
        const input *in = b.find_input(label, "cache");
        const double p = in ? b.peer_median(*in, peer) : 0;
        add(p > 0 ? target::at_least(what, p / b.module_median(*in, calls::one), want)
                  : target::not_measured(what, want, true, "no such case"));
    };
    auto within = [&](const std::string &label, const char *size, floor_kind f, const std::string &what, double want) {
        const input *in = b.find_input(label, size);
        const double floor = in ? b.floor_median(*in, f) : 0;
        add(floor > 0 ? target::at_most(what, b.module_median(*in, calls::one) / floor, want)
                      : target::not_measured(what, want, false, "no such case"));
    };

    group = "the modules against the C library's iconv(3), one call";
    for (const std::string &label : {std::string("chinese"), real})
        faster(label + " UTF-8>Big5", role::iconv, "iconv", 10);
    faster("ascii UTF-8>Big5", role::iconv, "iconv", 8);
    // Reading Big5: Chinese 10x, the real text 8x into UTF-8 and 6x into
    // UCS-4LE (where iconv(3) is quicker).
    for (const char *to : {" Big5>UTF-8", " Big5>UCS-4LE"}) faster(std::string("chinese") + to, role::iconv, "iconv", 10);
    faster(real + " Big5>UTF-8", role::iconv, "iconv", 8);
    faster(real + " Big5>UCS-4LE", role::iconv, "iconv", 6);
    faster("ascii Big5>UTF-8", role::iconv, "iconv", 3);
    faster("chinese", role::iconv, "iconv", 10);
    faster(real, role::iconv, "iconv", 8);
    faster("unmappable 1/50 \"?\"", role::iconv_translit, "iconv//TRANSLIT", 6);

    group = "the modules against the machine's limit";
    within("ascii", "cache", floor_kind::pack, "ascii: module time / floor pack time", 1.2);
    within("chinese", "memory", floor_kind::pack, "chinese from memory: module time / floor pack time", 2.5);

    group = "4 KiB calls against one call";
    for (const input &in : b.inputs())
        if (in.everyone)
            add(target::at_most(in.label + ": module time, 4 KiB calls / one call",
                                b.module_median(in, calls::small) / b.module_median(in, calls::one), 1.25));

    group = "big5conv -j on every core";
    if (jobs) {
        const double automatic = median(jobs->rows.back().ns), one = median(jobs->rows.front().ns);
        add(target::at_most("-j 0, " + std::to_string(jobs->bytes >> 20) +
                                " MiB: big5conv time / floor pack time, all cores",
                            automatic / median(jobs->pack_floor_ns), 2));
        add(target::at_most("-j 0 time / -j 1 time", automatic / one, 1));
    } else {
        add(target::not_measured("-j 0: big5conv time / floor pack time, all cores", 2, false,
                                 "no converter or --jobs-file 0"));
    }

    group = "big5conv against iconv(1), whole processes writing into a pipe";
    if (processes.empty())
        add(target::not_measured(real + ", whole process: iconv(1) time / big5conv time", 6, true,
                                 "no converter or --process-file 0"));
    for (const process_row &r : processes)
        add(target::at_least(real + " " + r.what + ", whole process: iconv(1) time / big5conv time",
                             median(r.theirs_ns) / median(r.ours_ns), 6));

    group = "memory of each module";
    for (const pair_modules &m : pairs) {
        const std::string name = m.kind->name;
        const std::optional<size_t> data = static_data_bytes(m.module().path());
        const std::string what = name + ": static data of the module, KiB";
        add(data ? target::at_most(what, static_cast<double>(*data) / 1024, 512)
                 : target::not_measured(what, 512, false, "no ELF sections"));
        const std::string state = name + ": state on the heap, KiB";
        add(m.state ? target::at_most(state, static_cast<double>(m.state->bytes) / 1024, 1)
                    : target::not_measured(state, 1, false, "allocations are not counted in this build"));
    }
    for (const conversion_tally &c : converting) {
        const std::string what = std::string(c.pair->kind->name) + ": allocations while converting chinese";
        add(c.tally ? target::at_most(what, static_cast<double>(c.tally->calls), 0)
                    : target::not_measured(what, 0, false, "allocations are not counted in this build"));
    }

    group = "iconv(3) through the plug-in BIG5-GI against the C library's BIG5, and Python";
    // The pairs of UTF-8, what users of iconv mostly convert, are held to
    // more, with real text and with small calls too.
    for (const pair_modules &m : pairs) {
        const bool utf8 = m.kind->from == code_set::utf8 || m.kind->to == code_set::utf8;
        struct plugin_target {
            const char *text;
            calls mode;
            double least;
        };
        const std::vector<plugin_target> wanted =
            utf8 ? std::vector<plugin_target>{{"chinese", calls::one, 5}, {"catalogues", calls::one, 5},
                                              {"chinese", calls::small, 4}}
                 : std::vector<plugin_target>{{"chinese", calls::one, 3}};
        for (const plugin_target &t : wanted) {
            const std::string label = t.text + std::string(m.kind->suffix);
            const std::string what = label + (t.mode == calls::one ? ", one call" : ", 4 KiB calls") +
                                     ": iconv BIG5-GI speed / iconv speed";
            const input *in = b.find_input(label, "cache");
            const double plugin = in ? b.peer_median(*in, role::plugin, t.mode) : 0;
            add(plugin > 0 ? target::at_least(what, b.peer_median(*in, role::iconv, t.mode) / plugin, t.least)
                           : target::not_measured(what, t.least, true, "no plug-in (--gconv)"));
        }
    }
    add(target::not_measured("Python codec big5-gi speed / Python's big5 speed", 3, true,
                             "timed by bench/python_codec.py"));
    group = "the plug-in's chain toward Big5 against the C library's first step";
    for (target &t : chain_targets(b, pairs, real)) add(std::move(t));
    return targets;
}

std::vector<pair_modules> open_pairs(const options &o)
{
    std::vector<pair_modules> pairs;
    for (size_t i = 0; i < PAIR_COUNT; ++i)
        if (std::optional<pair_modules> m = open_pair(o, i)) pairs.push_back(std::move(*m));
    return pairs;
}

// The run's converters: each pair's kernels, one row each (the first is the
// one the module chooses, whose ratios the table gives), then its peers on
// the same bytes, which the lineup owns.
struct lineup {
    std::vector<entrant> entrants;
    std::vector<std::unique_ptr<converter>> peers;
};

lineup line_up(const options &o, const std::vector<pair_modules> &pairs)
{
    lineup l;
    auto add_peer = [&](std::unique_ptr<converter> c, role what, size_t pair) {
        l.peers.push_back(std::move(c));
        l.entrants.push_back({l.peers.back().get(), what, false, pair});
    };
    for (const pair_modules &m : pairs) {
        for (const auto &row : m.rows)
            l.entrants.push_back({row.get(), role::kernel, row->name() != std::string("kernel general"), m.index});
        const pair_kind &p = *m.kind;
        add_peer(open_iconv(p.iconv_from, p.iconv_to, "iconv"), role::iconv, m.index);
        if (m.index == 0) add_peer(open_iconv_translit(), role::iconv_translit, m.index);
        if (!o.gconv_dir.empty()) {
            add_peer(open_iconv(p.plugin_from, p.plugin_to, "iconv BIG5-GI"), role::plugin, m.index);
            if (p.to == code_set::big5) {
                add_peer(open_iconv(p.iconv_from, "WCHAR_T", "iconv to WCHAR_T"), role::libc_step, m.index);
                add_peer(open_iconv(p.iconv_from, "UCS-2LE", "iconv to UCS-2LE"), role::libc_chain, m.index);
                if (p.from == code_set::ucs4le) {
                    add_peer(open_iconv("WCHAR_T", p.plugin_to, "plug-in step"), role::plugin_step, m.index);
                    add_peer(open_iconv("WCHAR_T", p.iconv_to, "iconv step"), role::libc_big5_step, m.index);
                }
            }
        }
        add_peer(open_icu(p.icu_from, p.icu_to), role::icu, m.index);
    }
    return l;
}

// The characters every converter maps alike: UCS-4LE to Big5 gives the same
// bytes in the module and its peers, and the modules that read Big5 and
// their peers read them back as that character. (The other rows of the
// modules are held to the same bytes by the warm-up.)
class agreement {
public:
    agreement(const std::vector<pair_modules> &pairs, const std::vector<entrant> &entrants, module_converter &module)
        : module_(module)
    {
        auto asked = [&](const entrant &e) {
            if (!writes_target(e.what)) return false;
            return e.what != role::kernel || e.conv == &pairs_module(pairs, e.pair);
        };
        for (const entrant &e : entrants) {
            if (e.pair == 0 && asked(e)) writers_.push_back(e.conv);
            if (PAIRS[e.pair].from == code_set::big5 && asked(e)) readers_.push_back(&e);
        }
    }

    // The pools of characters the texts are made of, shuffled.
    char_pools pools() const
    {
        char_pools pools = common_pools(module_, writers_);
        std::erase_if(pools.hanzi, [&](uint32_t c) { return !reads_back(c, *module_.map_one(c)); });
        for (uint32_t c : pools.punctuation)
            if (!reads_back(c, *module_.map_one(c)))
                throw std::runtime_error("the converters read the punctuation U+" + std::to_string(c) +
                                         " back otherwise");
        shuffle_hanzi(pools, 0xB165);
        return pools;
    }

    bool agrees(uint32_t c) const
    {
        const std::optional<std::string> want = module_.map_one(c);
        return want &&
               std::all_of(writers_.begin(), writers_.end(), [&](converter *w) { return w->map_one(c) == want; }) &&
               reads_back(c, *want);
    }

private:
    bool reads_back(uint32_t c, const std::string &big5) const
    {
        const std::vector<unsigned char> in(big5.begin(), big5.end());
        std::vector<unsigned char> out(16);
        return std::all_of(readers_.begin(), readers_.end(), [&](const entrant *r) {
            try {
                const size_t n = r->conv->convert(in, unmappable::question, calls::one, out);
                const std::vector<unsigned char> want = encoded(c, PAIRS[r->pair].to);
                return std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(n), want.begin(), want.end());
            } catch (const std::runtime_error &) {
                return false;
            }
        });
    }

    module_converter &module_;
    std::vector<converter *> writers_;
    std::vector<const entrant *> readers_;
};

// The run's texts: in cache, and (with --large) the same repeated to size.
struct run_texts {
    size_t chars = 0, large_chars = 0;
    text chinese;
    real_text real;
    text ascii, mixed;
    text large_chinese, large_real;
};

run_texts make_texts(const options &o, const char_pools &pools, const agreement &agreed)
{
    run_texts t;
    t.chars = static_cast<size_t>(o.size_mib * 1024 * 1024 / 4);
    t.large_chars = static_cast<size_t>(o.large_mib * 1024 * 1024 / 4);
    t.chinese = chinese_text(pools, t.chars, 1);
    t.real = catalogue_input(o, pools, [&](uint32_t c) { return agreed.agrees(c); }, t.chars);
    t.ascii = ascii_text(t.chars, 2);
    t.mixed = unmappable_text(pools, t.chars, 3);
    if (t.large_chars > 0) {
        t.large_chinese = tiled(t.chinese, t.large_chars, "chinese");
        t.large_real = tiled(t.real.t, t.large_chars, t.real.t.name);
    }
    return t;
}

// Each text in each code set, made once and kept in place (the inputs point
// at them); Big5 is what the module writes.
class text_forms {
public:
    explicit text_forms(module_converter &module) : module_(module) {}

    const std::vector<unsigned char> *of(const text &t, code_set set)
    {
        auto [it, fresh] = forms_.try_emplace({&t, set});
        if (fresh) {
            if (set == code_set::ucs4le) it->second = t.ucs4le;
            else if (set == code_set::utf8) it->second = utf8_of(t);
            else {
                const std::string b = module_output(module_, t);
                it->second.assign(b.begin(), b.end());
            }
        }
        return &it->second;
    }

private:
    module_converter &module_;
    std::map<std::pair<const text *, code_set>, std::vector<unsigned char>> forms_;
};

// Every pair's inputs: the texts in cache; for UCS-4LE to Big5 the text with
// unmappable characters written as "?" and as escapes; with --large the
// texts from memory.
std::vector<input> inputs_of(const std::vector<pair_modules> &pairs, const run_texts &t, text_forms &forms)
{
    std::vector<input> inputs;
    for (const pair_modules &m : pairs) {
        const pair_kind &p = *m.kind;
        for (const text *in : {&t.chinese, &t.real.t, &t.ascii})
            inputs.push_back({in->name + p.suffix, "cache", in, unmappable::question, true, m.index,
                              forms.of(*in, p.from), forms.of(*in, p.to)});
        if (m.index == 0) {
            const std::vector<unsigned char> *bytes = forms.of(t.mixed, code_set::ucs4le);
            inputs.push_back({"unmappable 1/50 \"?\"", "cache", &t.mixed, unmappable::question, true, 0, bytes, nullptr});
            inputs.push_back({"unmappable 1/50 hex", "cache", &t.mixed, unmappable::hex, true, 0, bytes, nullptr});
        }
    }
    if (t.large_chars > 0)
        for (const pair_modules &m : pairs) {
            const pair_kind &p = *m.kind;
            inputs.push_back({"chinese" + std::string(p.suffix), "memory", &t.large_chinese, unmappable::question,
                              false, m.index, forms.of(t.large_chinese, p.from), forms.of(t.large_chinese, p.to)});
            if (m.index == 0)
                inputs.push_back({t.real.t.name, "memory", &t.large_real, unmappable::question, false, 0,
                                  forms.of(t.large_real, p.from), forms.of(t.large_real, p.to)});
        }
    return inputs;
}

// The modules: each one's chosen kernel, size, state and rows.
void print_modules(const options &o, const std::vector<pair_modules> &pairs)
{
    std::printf("modules (in %s):\n", shown_path(o.modules).c_str());
    for (const pair_modules &m : pairs) {
        const std::string chosen = m.module().kernel();
        const std::optional<size_t> data = static_data_bytes(m.module().path());
        std::printf("  %-13s kernel chosen: %-12s static data %s, state %s", m.kind->name,
                    chosen.c_str(), data ? kib(*data).c_str() : "unknown",
                    m.state ? (std::to_string(m.state->bytes) + " bytes in " + std::to_string(m.state->calls) +
                               (m.state->calls == 1 ? " allocation" : " allocations")).c_str()
                            : "not counted in this build");
        std::printf("; rows:");
        for (size_t r = 1; r < m.rows.size(); ++r) std::printf(" %s", m.rows[r]->name() + std::strlen("kernel "));
        for (const std::string &k : m.not_run) std::printf(" (%s: not run by this CPU)", k.c_str());
        std::printf("\n");
    }
    if (o.kernel_rows)
        std::printf("  the kernel rows are the same module taking each of its kernels in turn, and its general "
                    "path (its test-only entry points)\n");
}

// What the run measures, before the table: the machine, the modules, the
// inputs and what each converter does with an unmappable character.
void print_header(const options &o, const std::vector<pair_modules> &pairs, const std::vector<entrant> &entrants,
                  const run_texts &t, const char_pools &pools, text_forms &forms)
{
    std::printf("big5bench: in cache %zu characters (%.2f MiB of UCS-4LE) per input, from memory %zu "
                "(%.0f MiB); %d runs after a warm-up\n",
                t.chars, o.size_mib, t.large_chars, o.large_mib, o.runs);
    std::printf("machine: %s, %u cores; %s; %s; build %s\n", cpu_model().c_str(), std::thread::hardware_concurrency(),
                libc_version().c_str(), icu_version().c_str(), BIG5BENCH_BUILD_TYPE);
    std::printf("commit: %s\n", source_commit().c_str());
    if (o.cpu >= 0) std::printf("pinned to CPU %d (all but the -j runs)\n", o.cpu);
    print_modules(o, pairs);
    if (!o.gconv_dir.empty())
        std::printf("iconv BIG5-GI: iconv(3) through our plug-in, GCONV_PATH=%s\n", shown_path(o.gconv_dir).c_str());
    std::printf("inputs (hanzi pool: %zu characters that every converter maps alike, Zipf-distributed):\n",
                pools.hanzi.size());
    for (const text *in : {&t.chinese, &t.real.t, &t.ascii, &t.mixed}) describe(*in, pools);
    std::printf("  %s: %s\n", t.real.t.name.c_str(), t.real.source.c_str());
    std::printf("  each pair reads the texts in its source code set (UTF-8: %.2f bytes per character of chinese, "
                "Big5: what the module writes)\n",
                static_cast<double>(forms.of(t.chinese, code_set::utf8)->size()) /
                    static_cast<double>(t.chinese.chars()));
    if (t.large_chars > 0) std::printf("  from memory: the same texts repeated to size\n");
    std::printf("unmappable characters:\n");
    const converter *module = &pairs.front().module();
    for (unmappable how : {unmappable::question, unmappable::hex}) {
        std::printf("  %s:", how == unmappable::hex ? "hex" : "\"?\"");
        for (const entrant &e : entrants)
            if (e.pair == 0 && (e.conv == module || e.what != role::kernel) && writes_target(e.what) &&
                e.conv->does(how, true))
                std::printf(" %s: %s;", e.conv->name(), e.conv->unmappable_note(how));
        std::printf("\n");
    }
    std::printf("\n");
    std::fflush(stdout);
}

void print_legend()
{
    std::printf("\nMchar/s and ns/char: medians; best: the fastest run; module ×: the chosen kernel's throughput\n"
                "divided by this row's (same input and calls; a floor against the module's one call).\n"
                "iconv's \"one call\" starts again after each unmappable character (the caller's loop).\n"
                "Floors: copy (memcpy of the input), pack (4 bytes read and 2 written per character, no table),\n"
                "lookups (the input and one entry of a 64 Ki direct index loaded per character),\n"
                "read lookups (Big5 read and one entry of a reading index loaded per two-byte code, the\n"
                "fastest way found: where the CPU has AVX-512, 32 characters a step, 16 loads a gather),\n"
                "stores (the output's bytes written, nothing read).\n"
                "Toward Big5, iconv to WCHAR_T (the C library's first step alone), plug-in step (WCHAR_T to\n"
                "BIG5-GI, ours alone) and iconv to UCS-2LE (that first step, then the library's plain step to\n"
                "UCS-2LE) show what the plug-in's two-step chain allows; iconv step is the C library's BIG5\n"
                "from WCHAR_T, one step as plug-in step is.\n");
}

// Whether the modules allocate while they convert: one more call of each
// chosen kernel on its chinese text, counted.
std::vector<conversion_tally> tally_conversions(const bench_run &b, const std::vector<pair_modules> &pairs,
                                                size_t chars)
{
    std::vector<conversion_tally> converting;
    std::vector<unsigned char> out(chars * 4 + 64);
    for (const pair_modules &m : pairs) {
        const input *in = b.find_input("chinese" + std::string(m.kind->suffix), "cache");
        converting.push_back({&m, allocations_of([&] {
                                  m.module().convert(in->data(), unmappable::question, calls::one, out);
                              })});
    }
    return converting;
}

// big5conv -j on the chinese text, on every CPU the process may use: -j 1,
// 2, 4, 8, all of them and 0 (its own choice); nothing without a converter
// or with --jobs-file 0.
std::optional<jobs_report> run_jobs(const options &o, const cpu_set_t &all_cpus, const text &chinese,
                                    module_converter &module)
{
    if (o.jobs_mib <= 0 || o.converter.empty()) return std::nullopt;
    sched_setaffinity(0, sizeof all_cpus, &all_cpus);
    const unsigned processors = static_cast<unsigned>(CPU_COUNT(&all_cpus));
    std::vector<unsigned> js = {1};
    for (unsigned j : {2u, 4u, 8u, processors})
        if (j <= processors && std::find(js.begin(), js.end(), j) == js.end()) js.push_back(j);
    js.push_back(0);
    jobs_plan plan{o.converter, static_cast<size_t>(o.jobs_mib * 1024 * 1024), o.runs, js};
    jobs_report jobs = measure_jobs(plan, chinese, module_output(module, chinese));
    print_jobs(jobs, chinese);
    return jobs;
}

// big5conv and iconv(1) as whole processes on the real text, whole texts
// repeated to o.process_mib of UTF-8, and on its Big5 (the module's),
// pinned where the run is, their output drained by a thread on any of
// all_cpus; nothing without a converter or with --process-file 0.
std::vector<process_row> run_processes(const options &o, const cpu_set_t &all_cpus, const real_text &real,
                                       module_converter &module)
{
    if (o.process_mib <= 0 || o.converter.empty()) return {};
    const std::vector<unsigned char> one = utf8_of(real.whole);
    const size_t copies = std::max<size_t>(1, static_cast<size_t>(o.process_mib * 1024 * 1024) / one.size());
    const text t = tiled(real.whole, copies * real.whole.chars(), real.whole.name);
    const std::vector<unsigned char> u = utf8_of(t);
    const std::string utf8(u.begin(), u.end()), big5 = module_output(module, t);
    const std::vector<process_case> cases = {
        {"UTF-8 > BIG5//TRANSLIT", {o.converter, "-f", "UTF-8", "-t", "BIG5//TRANSLIT"},
         {"iconv", "-f", "UTF-8", "-t", "BIG5//TRANSLIT"}, utf8, big5},
        {"BIG5 > UTF-8", {o.converter, "-f", "BIG5", "-t", "UTF-8"}, {"iconv", "-f", "BIG5", "-t", "UTF-8"}, big5,
         utf8},
    };
    const std::vector<process_row> rows = measure_whole_processes(cases, o.runs, all_cpus);
    std::printf("\nbig5conv and iconv(1) as whole processes on %zu %s of %s (%.1f MB of UTF-8, %.1f MB of Big5 "
                "written by the module), each writing into a pipe:\n",
                copies, copies == 1 ? "copy" : "copies", real.whole.name.c_str(),
                static_cast<double>(utf8.size()) / 1e6, static_cast<double>(big5.size()) / 1e6);
    std::printf("  %-24s %12s %12s %12s %12s\n", "conversion", "big5conv ms", "best", "iconv ms", "iconv/ours");
    for (const process_row &r : rows)
        std::printf("  %-24s %12.2f %12.2f %12.2f %12.2f\n", r.what.c_str(), median(r.ours_ns) / 1e6,
                    min_of(r.ours_ns) / 1e6, median(r.theirs_ns) / 1e6, median(r.theirs_ns) / median(r.ours_ns));
    std::printf("  (medians of %d runs each, in turn, from the start to the process reaped; the processes run%s,\n"
                "  the pipe's reader, a thread of this benchmark, on any processor)\n",
                o.runs, o.cpu >= 0 ? (" on CPU " + std::to_string(o.cpu)).c_str() : " where the scheduler puts them");
    return rows;
}

// The run: the modules and their peers, the texts they all convert alike,
// the header, the table, the allocations, big5conv -j, the targets.
int run_bench(const options &o)
{
    cpu_set_t all_cpus;
    sched_getaffinity(0, sizeof all_cpus, &all_cpus);
    if (o.cpu >= 0) pin(o.cpu);

    const std::vector<pair_modules> pairs = open_pairs(o);
    // The C library reads GCONV_PATH at its first iconv_open.
    if (!o.gconv_dir.empty()) setenv("GCONV_PATH", o.gconv_dir.c_str(), 1);
    const lineup line = line_up(o, pairs);
    module_converter &module = pairs.front().module();
    const agreement agreed(pairs, line.entrants, module);
    const char_pools pools = agreed.pools();
    const run_texts texts = make_texts(o, pools, agreed);
    text_forms forms(module);
    std::vector<input> inputs = inputs_of(pairs, texts, forms);
    print_header(o, pairs, line.entrants, texts, pools, forms);

    bench_run b(o, line.entrants, std::move(inputs), {direct_index(module.table()), reading_index(module.table())});
    b.warm_up_and_check();
    b.measure();
    b.print_table();
    print_legend();
    const std::vector<conversion_tally> converting = tally_conversions(b, pairs, texts.chars);
    const std::vector<process_row> processes = run_processes(o, all_cpus, texts.real, module);
    const std::optional<jobs_report> jobs = run_jobs(o, all_cpus, texts.chinese, module);
    std::printf("\n");
    print_targets(collect_targets(b, pairs, texts.real.t.name, jobs, processes, converting));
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
