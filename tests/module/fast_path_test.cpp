// Each kernel of the module's own pair gives exactly what the general
// per-character path gives: bytes, pointers, counts, results, errno and the
// state after every call, for mixed texts, any flags and any output room.
// Each kernel runs in the scripted copy through its test-only entry points.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"
#include "tests/support/differential.h"

namespace {

// Characters of every kind the two paths treat differently.
uint32_t random_character(std::mt19937 &rng)
{
    static const uint32_t specials[] = {0,      0xFEFF, 0xFFFE, 0xFFFF, 0xD800, 0xDFFF, 0x80000000u, 0xFFFFFFFFu,
                                        0x7FFFFFFF, 0x10000, 0x10FFFF, 0xE9, 0x20AC, 0x80, 0x3000, 0xFF64, 0xFA0C,
                                        'I', 'L', 'N', '-', '4', '1', 'e', 0x7F};
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: case 1: case 2: return std::uniform_int_distribution<uint32_t>(0x20, 0x7E)(rng);
    case 3: case 4: return std::uniform_int_distribution<uint32_t>(0x4E00, 0x9FA5)(rng);
    case 5: return std::uniform_int_distribution<uint32_t>(0x80, 0xFFFF)(rng);
    case 6: return std::uniform_int_distribution<uint32_t>(0, 0xFFFFFFFFu)(rng);
    default: return specials[std::uniform_int_distribution<size_t>(0, std::size(specials) - 1)(rng)];
    }
}

// The kernels of the scripted copy: the one it chose, then each that this
// CPU runs.
std::vector<std::string> kernels()
{
    std::vector<std::string> v{"chosen"};
    for (const test::module::kernel_name &k : test::scripted_module().kernels())
        if (k.runs_here && k.name != "general") v.push_back(k.name);
    return v;
}

class EachKernel : public testing::TestWithParam<std::string> {};

TEST_P(EachKernel, GivesWhatTheGeneralPathGives)
{
    const test::kernel_side fast{&test::scripted_module(), GetParam() == "chosen" ? nullptr : GetParam().c_str()};
    std::mt19937 rng(42);
    auto pick = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        test::diff_run run;
        run.flags = round % 5 == 4 ? static_cast<uint32_t>(rng()) : test::DIFF_FLAG_CHOICES[pick(0, std::size(test::DIFF_FLAG_CHOICES) - 1)];
        run.string_mode = pick(0, 3) == 0;
        const size_t chars = pick(0, 200);
        auto put = [&run](uint32_t v) {
            for (int k = 0; k < 4; ++k) run.text.push_back(static_cast<unsigned char>(v >> (8 * k)));
        };
        for (size_t i = 0; i < chars; ++i) {
            // Runs of ASCII long enough for the vector blocks.
            if (pick(0, 15) == 0)
                for (size_t n = pick(14, 40); n > 0; --n) put(static_cast<uint32_t>(pick(0x20, 0x7E)));
            put(pick(0, 2) == 0 ? random_character(rng) : (pick(0, 1) ? 'a' : 0x4E00 + static_cast<uint32_t>(pick(0, 50))));
        }
        for (size_t tail = pick(0, 4) == 0 ? pick(1, 3) : 0; tail > 0; --tail) run.text.push_back(0x41);
        for (size_t n = pick(1, 8); n > 0; --n)
            run.calls.push_back({pick(0, 3) == 0 ? pick(0, 17) : run.text.size(), pick(0, 2) == 0 ? pick(0, 30)
                                                                                                  : 4096});
        run.reset_room = pick(0, 24);
        const std::string diff = test::first_difference(fast, {&test::scripted_module(), "general"}, run);
        ASSERT_EQ(diff, "") << "round " << round << " flags " << std::hex << run.flags;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EachKernel, testing::ValuesIn(kernels()),
                         [](const testing::TestParamInfo<std::string> &p) { return p.param; });

} // namespace
