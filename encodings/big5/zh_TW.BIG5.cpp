// The Big5 code set's data: the UCS-to-Big5 table, the exported one-row
// Big5-to-UCS table, the table lookup, and the dense numbering of Big5 codes
// as wide characters (ASCII as itself, the 14,758 two-byte codes as 256 to
// 15013). What Big5 codes read as is the reading index,
// encodings/big5/big5_ucs_index.cpp, linked only into the modules that read
// Big5.

#include "encodings/big5/zh_TW.BIG5.h"

#include <cerrno>
#include <cstddef>
#include <iterator>

#include "encodings/big5_bytes.h"
#include "encodings/big5/big5_table.h"

extern "C" {

constexpr big5_map_entry unicode_big5_tab[UNICODE_BIG5_TAB_ROWS] = {
#include "encodings/big5/unicode_big5_tab.inc"
};

// Exported with the one zero row that callers of this module know; a module
// that reads Big5 reads its codes in big5_ucs_index (big5_read_table).
constexpr big5_map_entry big5_unicode_tab[BIG5_UNICODE_TAB_ROWS] = {{0, 0}};

} // extern "C"

namespace {

// The rows the generated list holds, counted apart from the exported array,
// whose declared size would pad a short list with zero rows.
consteval std::size_t generated_row_count()
{
    constexpr big5_map_entry rows[] = {
#include "encodings/big5/unicode_big5_tab.inc"
    };
    return std::size(rows);
}

static_assert(generated_row_count() == UNICODE_BIG5_TAB_ROWS,
              "the generated table has the wrong number of rows");
static_assert(big5_strictly_ascending(unicode_big5_tab, std::size(unicode_big5_tab)),
              "unicode_big5_tab is not sorted strictly ascending by from_code");
static_assert(big5_strictly_ascending(big5_unicode_tab, std::size(big5_unicode_tab)),
              "big5_unicode_tab is not sorted strictly ascending by from_code");

constexpr uint32_t DENSE_FIRST_TWO_BYTE = 256;
constexpr uint32_t TRAILS_PER_LEAD = 157;
constexpr uint32_t LOW_TRAILS = 0x7E - 0x40 + 1; // 63: 0x40..0x7E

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
    if (pwc != nullptr) *pwc = DENSE_FIRST_TWO_BYTE + big5_pair_index(lead, trail);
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
    if (d >= BIG5_TWO_BYTE_CODES) return -1;
    const uint32_t r = d % TRAILS_PER_LEAD;
    s[0] = static_cast<unsigned char>(0xA1 + d / TRAILS_PER_LEAD);
    s[1] = static_cast<unsigned char>(r < LOW_TRAILS ? 0x40 + r : 0xA1 + (r - LOW_TRAILS));
    return 2;
}
