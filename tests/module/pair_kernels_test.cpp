// Each kernel of each module's pair gives exactly what the general
// per-character path gives: bytes, pointers, counts, results, errno and the
// state after every call and after the final reset. Random mixed texts with
// any flags and rooms, and the steady state of the vector blocks: long runs
// of clean text with one special character at every position of a block,
// rooms around the block widths.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/differential.h"
#include "tests/support/kernel_texts.h"
#include "tests/support/pair_kernels.h"

namespace {

using test::byte_string;
using test::source;

// A copy of a module with its kernels and the same module without.
struct pair_kernel {
    std::string name;   // the test's name: pair and kernel
    std::string module; // FROM%TO
    std::string copy;   // the directory of the copy with the kernels
    source from;
};

void PrintTo(const pair_kernel &p, std::ostream *os) { *os << p.name; }

// Every kernel of every module with kernels (the build's KERNELS lists), and
// each module's copy with the kernel the CPU chooses.
std::vector<pair_kernel> pair_kernels()
{
    std::vector<pair_kernel> v;
    auto add = [&v](const std::string &module, const std::string &copy) {
        std::string name; // UTF-8%BIG5 -> UTF8_BIG5
        for (char c : module)
            if (c != '-') name += c == '%' ? '_' : c;
        v.push_back({name + "_" + copy, module, copy, test::source_of(module)});
    };
    for (const test::listed_kernel &l : test::listed_pair_kernels()) {
        if (v.empty() || v.back().module != l.module) add(l.module, "chosen");
        add(l.module, l.kernel);
    }
    return v;
}

std::string module_path(const std::string &copy, const std::string &module)
{
    return std::string(GI_TEST_PAIR_COPIES) + "/" + copy + "/" + module + ".so";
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
};

class EachPairKernel : public testing::TestWithParam<pair_kernel> {
protected:
    void SetUp() override
    {
        const pair_kernel &p = GetParam();
        fast_ = std::make_unique<test::module>(module_path(p.copy, p.module));
        general_ = std::make_unique<test::module>(module_path("general", p.module));
        const auto *rows = static_cast<const big5_map_entry *>(dlsym(fast_->lib, "unicode_big5_tab"));
        ASSERT_NE(rows, nullptr);
        // Three-byte UTF-8 most of all, as in Chinese text; the table's
        // two-byte UTF-8 characters among them.
        clean_.from = p.from;
        for (size_t i = 0; i < UNICODE_BIG5_TAB_ROWS; ++i)
            clean_.table.push_back(test::source_char(p.from, rows[i].from_code, rows[i].to_code));
        specials_ = &test::source_specials(p.from);
    }

    std::string difference(const test::diff_run &run) const { return test::first_difference(*fast_, *general_, run); }

    std::unique_ptr<test::module> fast_, general_;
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
    // Rooms at and around the widths of the blocks (16 and 32 bytes of
    // ASCII, 16 bytes of eight Big5 codes), and enough for everything.
    static constexpr size_t rooms[] = {4096, 1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 48, 49, 63, 64, 65};
    std::mt19937 rng(7);
    size_t n = 0;
    for (int kind = 0; kind < 2; ++kind) {
        for (const byte_string &special : *specials_) {
            for (size_t at = 0; at < 48; ++at, ++n) {
                const byte_string before = kind == 0 ? clean_.ascii(rng, at) : clean_.chars(rng, at);
                const byte_string after = kind == 0 ? clean_.ascii(rng, 64) : clean_.chars(rng, 40);
                const byte_string text = before + special + after;
                test::diff_run run;
                run.flags = test::DIFF_FLAG_CHOICES[n % 8]; // those that keep the kernel
                run.string_mode = n % 3 == 2;
                run.text.assign(text.begin(), text.end());
                run.calls = {{text.size(), rooms[n % std::size(rooms)]}, {text.size(), 4096}};
                const std::string diff = difference(run);
                ASSERT_EQ(diff, "") << (kind == 0 ? "ASCII" : "table characters") << ", special "
                                    << testing::PrintToString(std::string(special.begin(), special.end()))
                                    << " after " << at << ", flags " << std::hex << run.flags;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, EachPairKernel, testing::ValuesIn(pair_kernels()),
                         [](const testing::TestParamInfo<pair_kernel> &p) { return p.param.name; });

} // namespace
