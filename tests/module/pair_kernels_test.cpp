// Each kernel of each module's pair gives exactly what the general
// per-character path gives: bytes, pointers, counts, results, errno and the
// state after every call and after the final reset. Random mixed texts with
// any flags and rooms, and the steady state of the vector blocks: long runs
// of clean text with one special character at every position of a block,
// rooms around the block widths.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/differential.h"
#include "tests/support/kernel_texts.h"
#include "tests/support/pair_kernels.h"

namespace {

using test::byte_string;
using test::source;

// A kernel of a module, which the test runs through the module's test-only
// entry points.
struct pair_kernel {
    std::string name;   // the test's name: pair and kernel
    std::string module; // FROM%TO
    std::string kernel; // its name; "chosen": the one the module chose
    bool runs_here;
    source from;
};

void PrintTo(const pair_kernel &p, std::ostream *os) { *os << p.name; }

// Each module with kernels, loaded once for the whole test program, from
// the directory of the copies that load the scripted transliteration
// module.
const test::module &module_named(const std::string &module)
{
    static std::map<std::string, std::unique_ptr<test::module>> loaded;
    std::unique_ptr<test::module> &m = loaded[module];
    if (m == nullptr) m = std::make_unique<test::module>(std::string(GI_TEST_PAIR_COPIES) + "/" + module + ".so");
    return *m;
}

// Every kernel of every module with kernels, as each module lists them, and
// the one each chooses; those this CPU does not run are skipped, by name.
std::vector<pair_kernel> pair_kernels()
{
    std::vector<pair_kernel> v;
    for (const std::string &module : test::kernel_modules()) {
        std::string name; // UTF-8%BIG5 -> UTF8_BIG5
        for (char c : module)
            if (c != '-') name += c == '%' ? '_' : c;
        v.push_back({name + "_chosen", module, "chosen", true, test::source_of(module)});
        for (const test::module::kernel_name &k : module_named(module).kernels())
            if (k.name != "general") v.push_back({name + "_" + k.name, module, k.name, k.runs_here, test::source_of(module)});
    }
    return v;
}

// The kinds of clean text a special character stands in.
enum class clean_kind { ascii, chinese, mixed };
constexpr clean_kind clean_kinds[] = {clean_kind::ascii, clean_kind::chinese, clean_kind::mixed};

const char *name_of(clean_kind k)
{
    return k == clean_kind::ascii ? "ASCII" : k == clean_kind::chinese ? "Chinese" : "mixed";
}

// The clean characters of a source: ASCII, and characters of the table in
// their source form.
struct clean_text {
    source from = source::utf8;
    std::vector<byte_string> table; // characters of the Big5 table
    byte_string ascii(std::mt19937 &rng, size_t n) const
    {
        byte_string s;
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<uint32_t>(std::uniform_int_distribution<int>(0x20, 0x7E)(rng));
            s += test::source_char(from, c, c);
        }
        return s;
    }
    byte_string chars(std::mt19937 &rng, size_t n) const
    {
        byte_string s;
        for (size_t i = 0; i < n; ++i) s += table[std::uniform_int_distribution<size_t>(0, table.size() - 1)(rng)];
        return s;
    }
    // Runs of one to four table characters between runs of one to three
    // ASCII characters, as in real text; n characters in all.
    byte_string mixed(std::mt19937 &rng, size_t n) const
    {
        byte_string s;
        for (bool hanzi = true; n > 0; hanzi = !hanzi) {
            const size_t run = std::min(n, std::uniform_int_distribution<size_t>(1, hanzi ? 4 : 3)(rng));
            s += hanzi ? chars(rng, run) : ascii(rng, run);
            n -= run;
        }
        return s;
    }
    byte_string of(clean_kind kind, std::mt19937 &rng, size_t n) const
    {
        return kind == clean_kind::ascii ? ascii(rng, n) : kind == clean_kind::chinese ? chars(rng, n) : mixed(rng, n);
    }
};

// Output rooms that end a call at and around the widths of the vector blocks
// (8, 16, 32 and 64 bytes) and around what the whole text needs.
std::vector<size_t> rooms_around(size_t need)
{
    std::vector<size_t> rooms = {need + 1, need};
    if (need > 1) rooms.push_back(need - 1);
    for (size_t width : {8, 16, 32, 64})
        for (size_t room : {width - 1, width, width + 1})
            if (room + 1 < need || need == 0) rooms.push_back(room);
    return rooms;
}

class EachPairKernel : public testing::TestWithParam<pair_kernel> {
protected:
    void SetUp() override
    {
        const pair_kernel &p = GetParam();
        if (!p.runs_here) GTEST_SKIP() << "this CPU does not run the kernel " << p.kernel;
        module_ = &module_named(p.module);
        const std::vector<test::table_row> rows = test::table_of(p.module, module_->lib);
        ASSERT_FALSE(rows.empty());
        // Three-byte UTF-8 most of all, as in Chinese text; the table's
        // two-byte UTF-8 characters among them.
        clean_.from = p.from;
        for (const test::table_row &r : rows) clean_.table.push_back(test::source_char(p.from, r.code_point, r.code));
        specials_ = &test::source_specials(p.from);
    }

    std::string difference(const test::diff_run &run) const
    {
        const std::string &k = GetParam().kernel;
        return test::first_difference({module_, k == "chosen" ? nullptr : k.c_str()}, {module_, "general"}, run);
    }

    // The bytes the general path writes for the whole text in one call with
    // room for everything (up to where it stops, for input it fails on).
    size_t need_of(const test::diff_run &run) const
    {
        test::diff_run whole = run;
        whole.calls = {{run.text.size(), size_t{1} << 16}};
        return test::record_run({module_, "general"}, whole).calls[0].out.size();
    }

    const test::module *module_ = nullptr;
    clean_text clean_;
    const std::vector<byte_string> *specials_ = nullptr;
};

uint32_t flags_of(std::mt19937 &rng)
{
    const size_t n = std::size(test::DIFF_FLAG_CHOICES);
    return rng() % 5 == 4 ? static_cast<uint32_t>(rng()) : test::DIFF_FLAG_CHOICES[rng() % n];
}

TEST_P(EachPairKernel, GivesWhatTheGeneralPathGivesOnMixedText)
{
    std::mt19937 rng(42);
    auto pick = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    for (int round = 0; round < 2000; ++round) {
        test::diff_run run;
        run.flags = flags_of(rng);
        run.string_mode = pick(0, 3) == 0;
        byte_string text;
        for (size_t pieces = pick(0, 12); pieces > 0; --pieces) {
            switch (pick(0, 3)) {
            case 0: text += clean_.ascii(rng, pick(0, 70)); break;
            case 1: text += clean_.chars(rng, pick(0, 40)); break;
            case 2: text += clean_.chars(rng, pick(0, 3)) + clean_.ascii(rng, pick(0, 3)); break;
            default: text += (*specials_)[pick(0, specials_->size() - 1)]; break;
            }
        }
        run.text.assign(text.begin(), text.end());
        for (size_t n = pick(1, 8); n > 0; --n)
            run.calls.push_back({pick(0, 3) == 0 ? pick(0, 40) : run.text.size(), pick(0, 2) == 0 ? pick(0, 70) : 4096});
        run.reset_room = pick(0, 24);
        const std::string diff = difference(run);
        ASSERT_EQ(diff, "") << "round " << round << " flags " << std::hex << run.flags;
    }
}

TEST_P(EachPairKernel, GivesWhatTheGeneralPathGivesAroundEveryBlockPosition)
{
    // Long clean text with one special character at every lane of the widest
    // block (0 to 127 characters in: runs of ASCII go 128 bytes at a time),
    // and clean text after it for a few more blocks; the first call's room
    // at and around the block widths and the text's need, in turn.
    std::mt19937 rng(7);
    size_t n = 0;
    for (clean_kind kind : clean_kinds) {
        for (const byte_string &special : *specials_) {
            for (size_t at = 0; at < 128; ++at, ++n) {
                const byte_string text = clean_.of(kind, rng, at) + special + clean_.of(kind, rng, 160);
                test::diff_run run;
                run.flags = test::DIFF_FLAG_CHOICES[n % 8]; // those that keep the kernel
                run.string_mode = n % 3 == 2;
                run.text.assign(text.begin(), text.end());
                const std::vector<size_t> rooms = rooms_around(need_of(run));
                run.calls = {{text.size(), rooms[n % rooms.size()]}, {text.size(), 4096}};
                const std::string diff = difference(run);
                ASSERT_EQ(diff, "") << name_of(kind) << ", special "
                                    << testing::PrintToString(std::string(special.begin(), special.end()))
                                    << " after " << at << ", flags " << std::hex << run.flags;
            }
        }
    }
}

TEST_P(EachPairKernel, GivesWhatTheGeneralPathGivesInEveryRoomNearTheBlockWidths)
{
    // Clean text alone and with a special character at the lanes where
    // blocks begin and end; every room at and around the block widths and
    // the text's need, each call getting that room again until the text is
    // done (so every block boundary is a resumption point too).
    static constexpr size_t positions[] = {0, 1, 7, 8, 15, 16, 31, 32, 63};
    std::mt19937 rng(11);
    std::vector<byte_string> specials = *specials_;
    specials.insert(specials.begin(), byte_string());
    size_t n = 0;
    for (clean_kind kind : clean_kinds) {
        for (const byte_string &special : specials) {
            for (size_t at : positions) {
                const byte_string text = clean_.of(kind, rng, at) + special + clean_.of(kind, rng, 70);
                test::diff_run run;
                run.flags = test::DIFF_FLAG_CHOICES[n % 8];
                run.string_mode = n % 3 == 2;
                run.text.assign(text.begin(), text.end());
                for (size_t room : rooms_around(need_of(run))) {
                    ++n;
                    run.calls.assign(6, {text.size(), room});
                    run.calls.push_back({text.size(), 4096});
                    const std::string diff = difference(run);
                    ASSERT_EQ(diff, "") << name_of(kind) << ", special "
                                        << testing::PrintToString(std::string(special.begin(), special.end()))
                                        << " after " << at << ", room " << room << ", flags " << std::hex
                                        << run.flags;
                }
            }
        }
    }
}

TEST_P(EachPairKernel, IsWhatTheModuleTakesWhenChosen)
{
    // The module's choice is the first of its kernels that this CPU runs,
    // and a kernel chosen for tests is the one it takes.
    const pair_kernel &p = GetParam();
    std::string best;
    for (const test::module::kernel_name &k : module_->kernels())
        if (best.empty() && k.runs_here) best = k.name;
    module_->use_kernel(p.kernel == "chosen" ? nullptr : p.kernel.c_str());
    EXPECT_EQ(module_->kernel_in_use(), p.kernel == "chosen" ? best : p.kernel);
    module_->use_kernel(nullptr);
    EXPECT_EQ(module_->kernel_in_use(), best);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EachPairKernel, testing::ValuesIn(pair_kernels()),
                         [](const testing::TestParamInfo<pair_kernel> &p) { return p.param.name; });

} // namespace
