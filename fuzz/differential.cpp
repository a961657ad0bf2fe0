// The kernels of the module's own pair against the general per-character
// path: the same calls on copies of the module (with the kernel the CPU
// chooses, with the scalar kernel, and one built without kernels) must give
// the same bytes, pointers, counts, results, errno and state after every
// call and after the final reset.
//
// Input: flags choice (1 byte; with its top bit set, 4 more bytes are the
// flags themselves), mode (1: bit 0 string mode, bit 1 text given as a
// description), reset room (1), number of calls (1), each call as
// [offer][room], then the text.

#include <cstdint>
#include <string>

#include "fuzz/harness_support.h"
#include "generic_iconv/generic_iconv.h"
#include "module/zh_TW.BIG5.h"
#include "tests/support/differential.h"

namespace fuzz {

namespace {

// The modules' transliteration module stays loaded for the whole process:
// a library that came and went with every state would leave the fuzzer's
// coverage counters pointing at unmapped memory.
void keep_transliteration_module_loaded()
{
    static void *const lib = dlopen(GI_FUZZ_TRANSLIT_PATH, RTLD_NOW);
    (void)lib;
}

const test::module &fast_module()
{
    keep_transliteration_module_loaded();
    static test::module m(GI_FUZZ_FAST_MODULE);
    return m;
}

const test::module &scalar_module()
{
    static test::module m(GI_FUZZ_SCALAR_MODULE);
    return m;
}

const test::module &general_module()
{
    static test::module m(GI_FUZZ_GENERAL_MODULE);
    return m;
}

// A row of the module's Big5 table, chosen by k.
uint32_t mapped_code_point(uint16_t k)
{
    static const auto *rows =
        static_cast<const big5_map_entry *>(dlsym(fast_module().lib, "unicode_big5_tab"));
    return rows[k % UNICODE_BIG5_TAB_ROWS].from_code;
}

size_t offer_of(uint8_t b) { return b <= 128 ? b : static_cast<size_t>(b - 128) * 16; }
size_t room_of(uint8_t b) { return b <= 64 ? b : b <= 250 ? static_cast<size_t>(b) * 4 : 1 << 16; }

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    reader in(data, size);
    test::diff_run run;
    const uint8_t choice = in.u8();
    run.flags = (choice & 0x80) != 0 ? in.u32() : test::DIFF_FLAG_CHOICES[choice % std::size(test::DIFF_FLAG_CHOICES)];
    const uint8_t mode = in.u8();
    run.string_mode = (mode & 1) != 0;
    run.reset_room = in.u8();
    for (size_t n = 1 + in.u8() % 12; n > 0; --n) {
        const size_t offer = offer_of(in.u8());
        run.calls.push_back({offer, room_of(in.u8())});
    }
    if ((mode & 2) != 0) {
        run.text = expand_text(in, mapped_code_point);
    } else {
        run.text = in.rest();
    }
    for (const test::module *kernel : {&fast_module(), &scalar_module()}) {
        const std::string diff = test::first_difference(*kernel, general_module(), run);
        if (!diff.empty()) ::gi_fuzz_fail(std::string(kernel == &fast_module() ? "the chosen" : "the scalar") +
                                          " kernel differs from the general path: " + diff);
    }
    return 0;
}

} // namespace fuzz
