// The kernels of every module's pair against the general per-character
// path: the same calls through each kernel of a module that this CPU runs
// and through its general path (taken in turn with the module's test-only
// entry points, in one copy of each module) must give the same bytes,
// pointers, counts, results, errno and state after every call and after
// the final reset. Each input runs through one pair, which it chooses: the
// general path once, then each kernel.
//
// Input: flags choice (1 byte; with its top bit set, 4 more bytes are the
// flags themselves), mode (1: bit 0 string mode, bit 1 text given as a
// description, bits 2-7 the pair), reset room (1), number of calls (1), each call as
// [offer][room], then the text: raw bytes for every pair alike, or a
// description that each pair expands into its source encoding (UCS-4LE as
// expand_text does; UTF-8 and Big5 by expand_source_text below).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/harness_support.h"
#include "generic_iconv/generic_iconv.h"
#include "encodings/big5/zh_TW.BIG5.h"
#include "tests/support/differential.h"
#include "tests/support/kernel_texts.h"
#include "tests/support/pair_kernels.h"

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

// A module with kernels, loaded once for the whole process, and those of
// its kernels that this CPU runs.
struct pair_module {
    std::string name; // FROM%TO
    test::source from;
    std::unique_ptr<test::module> module;
    std::vector<std::string> kernels;
};

const std::vector<pair_module> &pairs()
{
    static const std::vector<pair_module> p = [] {
        keep_transliteration_module_loaded();
        std::vector<pair_module> v;
        for (const std::string &name : test::kernel_modules()) {
            pair_module m{name, test::source_of(name),
                          std::make_unique<test::module>(std::string(GI_FUZZ_DIFF_DIR) + "/" + name + ".so"), {}};
            for (const test::module::kernel_name &k : m.module->kernels())
                if (k.runs_here && k.name != "general") m.kernels.push_back(k.name);
            v.push_back(std::move(m));
        }
        return v;
    }();
    return p;
}

// A row of the Big5 table, chosen by k.
const big5_map_entry &table_row(uint16_t k)
{
    static const auto *rows = static_cast<const big5_map_entry *>(dlsym(pairs().front().module->lib, "unicode_big5_tab"));
    return rows[k % UNICODE_BIG5_TAB_ROWS];
}

uint32_t mapped_code_point(uint16_t k) { return table_row(k).from_code; }

test::byte_string table_char(test::source from, uint16_t k)
{
    return from == test::source::utf8 ? test::utf8_bytes(table_row(k).from_code) : test::big5_bytes(table_row(k).to_code);
}

// A UTF-8 or Big5 text from its description: each byte below 0x80 is that
// ASCII character (NUL included); 0x80-0xDF pick a special piece of the
// source (test::source_specials); 0xE0-0xEF and two more bytes are a run of
// 8 to 68 characters of the table in a row, from the row they pick; 0xF0 and
// two more bytes one character of the table; 0xF1 and four more bytes four
// raw bytes; 0xF2 and one more byte end the text with 1 to 3 raw bytes;
// anything else and one more byte a run of up to 255 ASCII letters.
bytes expand_source_text(reader &in, test::source from)
{
    const std::vector<test::byte_string> &specials = test::source_specials(from);
    test::byte_string t;
    while (in.left() > 0) {
        const uint8_t b = in.u8();
        if (b < 0x80) {
            t += b;
        } else if (b < 0xE0) {
            t += specials[(b - 0x80) % specials.size()];
        } else if (b < 0xF0) {
            const uint16_t first = in.u16();
            for (size_t i = 0; i < 8 + size_t{b - 0xE0u} * 4; ++i) t += table_char(from, static_cast<uint16_t>(first + 37 * i));
        } else if (b == 0xF0) {
            t += table_char(from, in.u16());
        } else if (b == 0xF1 || b == 0xF2) {
            const bytes raw = in.take(b == 0xF1 ? 4 : 1 + in.u8() % 3);
            t.append(raw.begin(), raw.end());
            if (b == 0xF2) break;
        } else {
            for (size_t n = in.u8(); n > 0; --n) t += static_cast<unsigned char>('a' + n % 26);
        }
    }
    return bytes(t.begin(), t.end());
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
    const pair_module &pair = pairs()[(mode >> 2) % pairs().size()];
    if ((mode & 2) == 0) {
        run.text = in.rest();
    } else if (pair.from == test::source::ucs4le) {
        run.text = expand_text(in, mapped_code_point);
    } else {
        run.text = expand_source_text(in, pair.from);
    }
    const test::run_record general = test::record_run({pair.module.get(), "general"}, run);
    for (const std::string &kernel : pair.kernels) {
        const std::string diff = test::first_difference(test::record_run({pair.module.get(), kernel.c_str()}, run), general);
        if (!diff.empty())
            ::gi_fuzz_fail(pair.name + ", kernel " + kernel + ", differs from the general path: " + diff);
    }
    return 0;
}

} // namespace fuzz
