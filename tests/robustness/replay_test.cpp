// Replays inputs through one fuzz harness's run_one, compiled without
// libFuzzer: the harness's committed seed corpus, and the inputs that once
// broke a property (regressions/<harness>/, made by
// fuzz/minimize-and-regress.sh). A broken property fails the test with the
// file's name and the harness's message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fuzz {
int run_one(const uint8_t *data, size_t size);
}

namespace {

struct property_broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The inputs of a directory in name order (none when it does not exist).
std::vector<std::filesystem::path> inputs_in(const std::filesystem::path &dir)
{
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

size_t replay(const std::filesystem::path &dir)
{
    size_t count = 0;
    for (const auto &file : inputs_in(dir)) {
        std::ifstream f(file, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        try {
            fuzz::run_one(data.data(), data.size());
        } catch (const property_broken &e) {
            ADD_FAILURE() << file.string() << ": " << e.what();
        }
        ++count;
    }
    return count;
}

TEST(Replay, SeedCorpus) { EXPECT_GT(replay(GI_REPLAY_CORPUS), 0u) << "no seeds in " << GI_REPLAY_CORPUS; }

TEST(Replay, Regressions) { RecordProperty("inputs", static_cast<int>(replay(GI_REPLAY_REGRESSIONS))); }

} // namespace

void gi_fuzz_fail(const std::string &what) { throw property_broken(what); }
