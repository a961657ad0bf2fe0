// Every lead byte A1-FE before every byte 00-FF, pair after pair, and what a
// Big5 reader makes of the text under each handling of illegal input:
//   - a pair of the table is its character;
//   - a lead byte before an ASCII byte that together form no character is
//     one illegal byte, and the ASCII byte is the next character;
//   - a lead byte before any other byte that gives no character is one
//     illegal sequence of both bytes.
// Each pair is thus two bytes of the text whatever came before it, so one
// text holds them all. What the table holds comes from its committed rows,
// not from the code under test.
#ifndef TESTS_SUPPORT_BIG5_PAIRS_H
#define TESTS_SUPPORT_BIG5_PAIRS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encodings/big5/zh_TW.BIG5.h"

namespace test::big5_pairs {

using byte_string = std::basic_string<unsigned char>;

// What an illegal sequence becomes: nothing, one replacement character, or
// "IL--XX" for each of its bytes.
enum class handling { drop, replace, hex };

// The engine's flag for each handling.
struct flagged_handling {
    uint32_t flags;
    handling h;
};
inline constexpr flagged_handling engine_handlings[] = {
    {ILSEQ_DROP, handling::drop}, {STR_REPLACE_BAD, handling::replace}, {ILSEQ_TO_HEX, handling::hex}};

// The code point of each two-byte code of the table, 0 where it has none.
inline const std::array<uint32_t, 0x10000> &code_points()
{
    static const std::array<uint32_t, 0x10000> ucs_of = [] {
        static constexpr big5_map_entry rows[] = {
#include "encodings/big5/unicode_big5_tab.inc"
        };
        std::array<uint32_t, 0x10000> a{};
        for (const big5_map_entry &r : rows) a[r.to_code] = r.from_code;
        return a;
    }();
    return ucs_of;
}

// Every pair, lead byte A1 first, each lead byte before 00, 01, ... FF.
inline byte_string text()
{
    byte_string s;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned second = 0; second <= 0xFF; ++second) {
            s += static_cast<unsigned char>(lead);
            s += static_cast<unsigned char>(second);
        }
    return s;
}

// How many of the pairs are illegal, and of those how many the lead byte
// alone.
struct counts {
    size_t illegal = 0, lead_alone = 0;
};

inline counts illegal_counts()
{
    counts n;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned second = 0; second <= 0xFF; ++second) {
            if (code_points()[lead << 8 | second] != 0) continue;
            ++n.illegal;
            n.lead_alone += second < 0x80;
        }
    return n;
}

// The code points that text() reads as, an illegal sequence handled as h
// (replacement: the character a replacement is).
inline std::vector<uint32_t> read_as(handling h, uint32_t replacement = '?')
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::vector<uint32_t> cps;
    auto illegal = [&](const std::vector<unsigned> &seq) {
        if (h == handling::replace) cps.push_back(replacement);
        if (h != handling::hex) return;
        for (unsigned b : seq)
            for (char ch : {'I', 'L', '-', '-', digits[b >> 4], digits[b & 0xF]})
                cps.push_back(static_cast<unsigned char>(ch));
    };
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const uint32_t cp = code_points()[lead << 8 | second];
            if (cp != 0) {
                cps.push_back(cp);
            } else if (second < 0x80) {
                illegal({lead});
                cps.push_back(second);
            } else {
                illegal({lead, second});
            }
        }
    return cps;
}

// "" when what was read (code points, or bytes) equals what was expected,
// else where they first differ: a failure message short enough to read (the
// texts run to 100,000 bytes).
template <class Text> std::string difference(const Text &read, const Text &expected)
{
    size_t i = 0;
    while (i < read.size() && i < expected.size() && read[i] == expected[i]) ++i;
    if (i == read.size() && i == expected.size()) return "";
    auto at = [i](const Text &t) { return i < t.size() ? std::to_string(static_cast<uint32_t>(t[i])) : "the end"; };
    return "unit " + std::to_string(i) + " of " + std::to_string(expected.size()) + ": read " + at(read) +
           ", expected " + at(expected);
}

} // namespace test::big5_pairs

#endif
