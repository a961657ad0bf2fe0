// The libFuzzer entry of one harness: its run_one, with failures reported on
// standard error before the process aborts (which libFuzzer records as a
// crash and saves the input of).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {
int run_one(const uint8_t *data, size_t size);
}

void gi_fuzz_fail(const std::string &what)
{
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzz::run_one(data, size); }
