// The Big5 code set's data: the UCS-to-Big5 table, the full Big5-to-UCS
// table and the exported one-row one, their lookup, and the dense numbering
// of Big5 codes as wide characters (ASCII as itself, the 14,758 two-byte
// codes as 256 to 15013).

#include "module/zh_TW.BIG5.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <iterator>

#include "module/big5_table.h"

extern "C" {

constexpr big5_map_entry unicode_big5_tab[UNICODE_BIG5_TAB_ROWS] = {
#include "module/unicode_big5_tab.inc"
};

// Exported with the one zero row that callers of this module know; reading
// Big5 uses big5_ucs_tab.
constexpr big5_map_entry big5_unicode_tab[BIG5_UNICODE_TAB_ROWS] = {{0, 0}};

} // extern "C"

constexpr big5_map_entry big5_ucs_tab[BIG5_UCS_TAB_ROWS] = {
#include "module/big5_ucs_tab.inc"
};

namespace {

// The rows the generated list holds, counted apart from the exported array,
// whose declared size would pad a short list with zero rows.
consteval std::size_t generated_row_count()
{
    constexpr big5_map_entry rows[] = {
#include "module/unicode_big5_tab.inc"
    };
    return std::size(rows);
}

consteval std::size_t generated_reverse_row_count()
{
    constexpr big5_map_entry rows[] = {
#include "module/big5_ucs_tab.inc"
    };
    return std::size(rows);
}

constexpr bool strictly_ascending(const big5_map_entry *tab, std::size_t rows)
{
    for (std::size_t i = 1; i < rows; ++i) {
        if (tab[i - 1].from_code >= tab[i].from_code) return false;
    }
    return true;
}

static_assert(generated_row_count() == UNICODE_BIG5_TAB_ROWS,
              "the generated table has the wrong number of rows");
static_assert(strictly_ascending(unicode_big5_tab, std::size(unicode_big5_tab)),
              "unicode_big5_tab is not sorted strictly ascending by from_code");
static_assert(strictly_ascending(big5_unicode_tab, std::size(big5_unicode_tab)),
              "big5_unicode_tab is not sorted strictly ascending by from_code");
static_assert(generated_reverse_row_count() == BIG5_UCS_TAB_ROWS,
              "the generated reverse table has the wrong number of rows");
static_assert(strictly_ascending(big5_ucs_tab, std::size(big5_ucs_tab)),
              "big5_ucs_tab is not sorted strictly ascending by from_code");

constexpr uint32_t DENSE_FIRST_TWO_BYTE = 256;
constexpr uint32_t TRAILS_PER_LEAD = 157;
constexpr uint32_t TWO_BYTE_CODES = 94 * TRAILS_PER_LEAD; // 14,758
constexpr uint32_t LOW_TRAILS = 0x7E - 0x40 + 1;          // 63: 0x40..0x7E

// Position 0..156 of a trail byte: 0x40..0x7E first, then 0xA1..0xFE.
constexpr uint32_t trail_index(uint32_t trail)
{
    return trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + LOW_TRAILS;
}

// Position 0..14,757 of a two-byte code among all of them, in code order.
constexpr uint32_t pair_index(uint32_t lead, uint32_t trail)
{
    return (lead - 0xA1) * TRAILS_PER_LEAD + trail_index(trail);
}

// Whether big5_ucs_tab holds exactly the rows of unicode_big5_tab turned
// around. Both have the same count and are sorted by their own from_code, so
// it suffices that every reverse row has a forward row with the same pair,
// found through a slot per two-byte code that the forward rows fill once
// each.
constexpr bool reverse_is_inverse()
{
    constexpr uint32_t NONE = 0;
    std::array<uint32_t, TWO_BYTE_CODES> ucs_of{};
    for (const big5_map_entry &row : unicode_big5_tab) {
        const uint32_t lead = row.to_code >> 8, trail = row.to_code & 0xFF;
        if (!big5_is_lead(lead) || !big5_is_trail(trail) || row.from_code == NONE) return false;
        uint32_t &slot = ucs_of[pair_index(lead, trail)];
        if (slot != NONE) return false; // two code points for one Big5 code
        slot = row.from_code;
    }
    for (const big5_map_entry &row : big5_ucs_tab) {
        const uint32_t lead = row.from_code >> 8, trail = row.from_code & 0xFF;
        if (!big5_is_lead(lead) || !big5_is_trail(trail)) return false;
        if (ucs_of[pair_index(lead, trail)] != row.to_code) return false;
    }
    return true;
}
static_assert(reverse_is_inverse(), "big5_ucs_tab is not unicode_big5_tab turned around");

} // namespace

bool big5_table_lookup(const big5_map_entry *tab, size_t rows, uint32_t code, uint32_t *to_code)
{
    // Signed bounds: hi becomes -1 when the code is below the first row.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(rows) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        const uint32_t from = tab[mid].from_code;
        if (code < from) {
            hi = mid - 1;
        } else if (code > from) {
            lo = mid + 1;
        } else {
            *to_code = tab[mid].to_code;
            return true;
        }
    }
    return false;
}

extern "C" int __mbtowc_dense_big5(void * /*ctx*/, uint32_t *pwc, const unsigned char *s, size_t n)
{
    if (s == nullptr) return 0; // no shift states
    if (n == 0) return -1;
    const uint32_t lead = s[0];
    if (lead < 0x80) {
        if (pwc != nullptr) *pwc = lead;
        return lead != 0 ? 1 : 0;
    }
    if (!big5_is_lead(lead)) {
        errno = EILSEQ;
        return -1;
    }
    if (n < 2) return -1; // incomplete: errno stays as it is
    const uint32_t trail = s[1];
    if (!big5_is_trail(trail)) {
        errno = EILSEQ;
        return -1;
    }
    if (pwc != nullptr) *pwc = DENSE_FIRST_TWO_BYTE + pair_index(lead, trail);
    return 2;
}

extern "C" int __wctomb_dense_big5(void * /*ctx*/, unsigned char *s, uint32_t wc)
{
    if (s == nullptr) return 0; // no shift states
    if (wc < 0x80) {
        s[0] = static_cast<unsigned char>(wc);
        return 1;
    }
    const uint32_t d = wc - DENSE_FIRST_TWO_BYTE; // wraps for 0x80..0xFF
    if (d >= TWO_BYTE_CODES) return -1;
    const uint32_t r = d % TRAILS_PER_LEAD;
    s[0] = static_cast<unsigned char>(0xA1 + d / TRAILS_PER_LEAD);
    s[1] = static_cast<unsigned char>(r < LOW_TRAILS ? 0x40 + r : 0xA1 + (r - LOW_TRAILS));
    return 2;
}
