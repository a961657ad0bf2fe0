// The transliteration module: for a code point the Big5 table cannot convert,
// a short substitute that it can. The substitutes are a generated constant
// table sorted by code point (translit_table.inc, from gen_translit_table.py),
// searched by binary search; nothing is allocated and nothing is written but
// the caller's areas, so any number of threads may call at once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

constexpr std::size_t MAX_VALUES = 8; // the caller's area holds 8 values

struct translit_entry {
    uint32_t from;                // the code point
    uint32_t count;               // values of the substitute, 0 to 8
    uint32_t to[MAX_VALUES];      // the substitute; unused values are 0
};

constexpr translit_entry table[] = {
#include "translit/translit_table.inc"
};

constexpr std::size_t ROWS = std::size(table);

constexpr bool strictly_ascending()
{
    for (std::size_t i = 1; i < ROWS; ++i)
        if (table[i - 1].from >= table[i].from) return false;
    return true;
}

// The count names exactly the listed values: a count that disagrees with its
// row would drop a value or write a zero.
constexpr bool counts_match_values()
{
    for (const translit_entry &e : table) {
        if (e.count > MAX_VALUES) return false;
        for (std::size_t i = 0; i < MAX_VALUES; ++i)
            if ((i < e.count) != (e.to[i] != 0)) return false;
    }
    return true;
}

static_assert(strictly_ascending(), "the transliteration table is not sorted strictly by code point");
static_assert(counts_match_values(), "a transliteration row's count disagrees with its values");

// The keys apart, so that the search reads a dense array.
constexpr std::array<uint32_t, ROWS> keys = [] {
    std::array<uint32_t, ROWS> k{};
    for (std::size_t i = 0; i < ROWS; ++i) k[i] = table[i].from;
    return k;
}();

} // namespace

// out: room for 8 values; *out_len receives the substitute's length in bytes;
// in: the character's values, in_len bytes. Returns 0 when there is no
// substitute (a sequence of more than one value has none), 1 when one is
// stored; a length of 0 then means that nothing is to be written.
extern "C" __attribute__((visibility("default"))) int transliterate(uint32_t *out, size_t *out_len,
                                                                    const uint32_t *in,
                                                                    size_t in_len) noexcept
{
    if (out == nullptr || out_len == nullptr || in == nullptr || in_len != sizeof(uint32_t)) return 0;
    const uint32_t cp = in[0];
    const auto it = std::lower_bound(keys.begin(), keys.end(), cp);
    if (it == keys.end() || *it != cp) return 0;
    const translit_entry &e = table[static_cast<std::size_t>(it - keys.begin())];
    std::copy_n(e.to, e.count, out);
    *out_len = e.count * sizeof(uint32_t);
    return 1;
}
