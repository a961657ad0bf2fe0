// Seeded random UCS-4LE texts for the robustness tests: mostly Chinese and
// ASCII, with the characters that take the engine's other paths mixed in
// (escapes to restore, characters Big5 lacks, illegal values, byte-order
// marks, NUL, a stray tail), and a set of flag words that switch those paths
// on.
#ifndef TESTS_ROBUSTNESS_RANDOM_TEXT_H
#define TESTS_ROBUSTNESS_RANDOM_TEXT_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"

namespace robust {

using bytes = std::vector<unsigned char>;

inline void put(bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A text of up to max_chars characters.
inline bytes random_text(std::mt19937 &rng, size_t max_chars)
{
    static const uint32_t odd[] = {0xE9, 0x20AC, 0x10000, 0xD800, 0xDFFF, 0xFFFE, 0x80000000, 0xFEFF, 0, 0x3000, 0xFF64};
    static const char *const escapes[] = {"IL--41", "NI--e9", "IL-", "NI--4G", "IIL--7F"};
    bytes t;
    const size_t n = std::uniform_int_distribution<size_t>(0, max_chars)(rng);
    while (t.size() / 4 < n) {
        const unsigned kind = rng() % 16;
        if (kind < 6) {
            put(t, 0x4E00 + rng() % 0x1000); // mostly in the Big5 table
        } else if (kind < 11) {
            put(t, 0x20 + rng() % 0x5F);
        } else if (kind < 14) {
            put(t, odd[rng() % (sizeof odd / sizeof odd[0])]);
        } else {
            for (const char *p = escapes[rng() % (sizeof escapes / sizeof escapes[0])]; *p != '\0'; ++p)
                put(t, static_cast<unsigned char>(*p));
        }
    }
    if (rng() % 8 == 0) t.resize(t.size() + 1 + rng() % 3, 0x41);
    return t;
}

inline uint32_t random_flags(std::mt19937 &rng)
{
    static const uint32_t sets[] = {
        0,
        ILSEQ_DROP | NONID_DROP,
        STR_REPLACE_BAD | NONID_TO_HEX,
        ILSEQ_TO_HEX | NONID_TRANSLIT,
        ILSEQ_FROM_HEX | NONID_FROM_HEX | ILSEQ_DROP,
        ILSEQ_FROM_HEX | ILSEQ_TO_HEX | NONID_TO_HEX | NONID_TRANSLIT,
        NONID_TRANSLIT | STR_REPLACE_BAD,
    };
    return sets[rng() % (sizeof sets / sizeof sets[0])];
}

} // namespace robust

#endif
