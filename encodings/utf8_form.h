// The well-formed UTF-8 sequences, by their lead byte: for the reader of
// the encoding and for the kernels that read UTF-8 in bulk.
#ifndef ENCODINGS_UTF8_FORM_H
#define ENCODINGS_UTF8_FORM_H

#include <cstddef>
#include <cstdint>

namespace utf8 {

// What a lead byte allows: the number of continuation bytes after it, the
// range of the first of them (which rules out overlong forms, surrogates and
// values above U+10FFFF), and the value bits the lead byte carries.
struct lead_rule {
    unsigned char continuations; // 0: the byte cannot begin a character
    unsigned char first_lo, first_hi;
    unsigned char value_mask;
};

constexpr lead_rule rule_of(unsigned b)
{
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, 0x1F};
    if (b == 0xE0) return {2, 0xA0, 0xBF, 0x0F};             // no overlong three-byte form
    if (b == 0xED) return {2, 0x80, 0x9F, 0x0F};             // no surrogates
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, 0x0F};
    if (b == 0xF0) return {3, 0x90, 0xBF, 0x07};             // no overlong four-byte form
    if (b == 0xF4) return {3, 0x80, 0x8F, 0x07};             // nothing above U+10FFFF
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, 0x07};
    return {0, 0, 0, 0}; // 80-BF continuation, C0-C1 overlong, F5-FF beyond Unicode
}

constexpr bool is_continuation(unsigned b)
{
    return b >= 0x80 && b <= 0xBF;
}

// The length of the well-formed sequence at p (n bytes available) and its
// value, or 0 for anything else (ASCII among them, and a sequence that the
// input cuts).
struct utf8_sequence {
    size_t len;
    uint32_t value;
};
constexpr utf8_sequence utf8_well_formed(const unsigned char *p, size_t n)
{
    const lead_rule rule = rule_of(p[0]);
    if (rule.continuations == 0 || n <= rule.continuations) return {0, 0};
    if (p[1] < rule.first_lo || p[1] > rule.first_hi) return {0, 0};
    uint32_t value = p[0] & rule.value_mask;
    for (size_t i = 1; i <= rule.continuations; ++i) {
        if (!is_continuation(p[i])) return {0, 0};
        value = value << 6 | (p[i] & 0x3F);
    }
    return {size_t{rule.continuations} + 1, value};
}

} // namespace utf8

#endif
