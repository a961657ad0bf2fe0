// What the Big5-HKSCS tests share: the table's rows as the generator wrote
// them, the modules loaded as a host loads them, and a run of calls that
// cuts the input and the room at given sizes.
#ifndef TESTS_HKSCS_HKSCS_SUPPORT_H
#define TESTS_HKSCS_HKSCS_SUPPORT_H

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_loader.h"

namespace hkscs_test {

using bytes = std::vector<unsigned char>;

struct row {
    uint32_t code;
    uint32_t cp;
};
struct pair_row {
    uint32_t code;
    uint32_t base;
    uint32_t mark;
};

inline const std::vector<row> &rows()
{
    static const std::vector<row> r = {
#include "encodings/big5/hkscs_ucs_tab.inc"
    };
    return r;
}

inline const std::vector<pair_row> &pairs()
{
    static const std::vector<pair_row> p = {
#include "encodings/big5/hkscs_pairs_tab.inc"
    };
    return p;
}

inline void put_code(bytes &b, uint32_t code)
{
    if (code > 0xFF) b.push_back(static_cast<unsigned char>(code >> 8));
    b.push_back(static_cast<unsigned char>(code));
}

inline void put_ucs4le(bytes &b, uint32_t cp)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(cp >> (8 * i)));
}

inline void put_utf8(bytes &b, uint32_t cp)
{
    if (cp < 0x80) {
        b.push_back(static_cast<unsigned char>(cp));
    } else if (cp < 0x800) {
        b.insert(b.end(), {static_cast<unsigned char>(0xC0 | cp >> 6), static_cast<unsigned char>(0x80 | (cp & 0x3F))});
    } else if (cp < 0x10000) {
        b.insert(b.end(), {static_cast<unsigned char>(0xE0 | cp >> 12), static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F)),
                           static_cast<unsigned char>(0x80 | (cp & 0x3F))});
    } else {
        b.insert(b.end(), {static_cast<unsigned char>(0xF0 | cp >> 18), static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F)),
                           static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F)), static_cast<unsigned char>(0x80 | (cp & 0x3F))});
    }
}

// A UCS side of the modules: its name and how it writes a code point.
struct ucs_side {
    const char *name;
    void (*put)(bytes &, uint32_t);
};
inline const ucs_side UCS_SIDES[] = {{"UCS-4LE", put_ucs4le}, {"UTF-8", put_utf8}};

inline std::string module_path(const std::string &from, const std::string &to)
{
    return std::string(GI_MODULE_DIR) + "/" + from + "%" + to + ".so";
}

// What a run of calls gave: the output, the result and errno of the last
// call that failed (0 when none did), and whether any call wrote past the
// output it reported.
struct run_result {
    std::string out;
    int error = 0;
    bool wrote_past = false;
    bool operator==(const run_result &o) const = default;
};

// Converts in calls of at most `piece` input bytes and `room` output bytes,
// each call offering what the last left unconsumed plus the next piece, then
// ends the text; stops at the first error other than E2BIG and EINVAL.
inline run_result run_calls(const test::module &m, const bytes &in, size_t piece, size_t room, uint32_t flags = 0)
{
    void *cd = m.open_attr(static_cast<int>(flags), nullptr);
    run_result r;
    size_t pos = 0, offered = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        offered = std::min(in.size(), std::max(offered, pos) + piece);
        if (pos == in.size()) break;
        const bytes chunk(in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(offered));
        const test::call_result c = test::icv_convert(m, cd, chunk, room);
        r.out += c.out;
        r.wrote_past = r.wrote_past || !c.rest_untouched;
        pos += c.consumed;
        if (c.failed() && c.error != E2BIG && c.error != EINVAL) {
            r.error = c.error;
            break;
        }
    }
    std::string tail(64, '\0');
    char *op = tail.data();
    size_t ol = tail.size();
    m.iconv(cd, nullptr, nullptr, &op, &ol);
    r.out += tail.substr(0, tail.size() - ol);
    m.close(cd);
    return r;
}

} // namespace hkscs_test

#endif
