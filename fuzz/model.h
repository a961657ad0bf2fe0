// An independent model of one UCS-4LE-to-Big5 conversion call, written
// character by character from the documented behaviour rather than from the
// engine's structure: hexadecimal escapes restored where six complete
// characters spell one, then the reader's validity rules, NUL and the
// byte-order mark, the Big5 mapping, and the handling of illegal and
// unmappable characters in the order of their flags; each character's
// output all or nothing within the room.
//
// It models a call that ends its text: an escape cut off by the end of the
// input is ordinary text, as the reset that ends the text writes it.
#ifndef FUZZ_MODEL_H
#define FUZZ_MODEL_H

#include <cerrno>
#include <cstdint>
#include <optional>

#include "fuzz/harness_support.h"
#include "generic_iconv/generic_iconv.h"

namespace fuzz {

struct model_result {
    bytes out;
    size_t result = 0;
    int err = 0;
    size_t consumed = 0;
    size_t counted = 0; // non-identical bytes of the characters consumed, also when the call fails
};

struct model_config {
    uint32_t flags = 0;
    bool string_mode = false;
    size_t room = SIZE_MAX;
    const encoding_desc *target = nullptr; // big5_desc
    translit_fn_t translit = nullptr;      // the state's module, if any
};

inline void append_inc_bytes(bytes &out, inc c)
{
    const int len = c > 0xFFFFFFu ? 4 : c > 0xFFFFu ? 3 : c > 0xFFu ? 2 : 1;
    for (int i = len - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(c >> (8 * i)));
}

inline int hex_digit(uint32_t c)
{
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

// The byte of a complete escape at pos, if six whole characters there spell
// one under the restoration flags (the illegal prefix wins over the other).
inline std::optional<unsigned char> escape_at(const bytes &t, size_t pos, uint32_t flags)
{
    if (t.size() - pos < 24) return std::nullopt;
    uint32_t c[6];
    for (int i = 0; i < 6; ++i) c[i] = ucs4_at(&t[pos + 4 * static_cast<size_t>(i)]);
    const char *prefix = nullptr;
    if ((flags & NONID_FROM_HEX) != 0 && c[0] == 'N') prefix = "NI--";
    if ((flags & ILSEQ_FROM_HEX) != 0 && c[0] == 'I') prefix = "IL--";
    if (prefix == nullptr) return std::nullopt;
    for (int i = 1; i < 4; ++i)
        if (c[i] != static_cast<unsigned char>(prefix[i])) return std::nullopt;
    const int hi = hex_digit(c[4]), lo = hex_digit(c[5]);
    if (hi < 0 || lo < 0) return std::nullopt;
    return static_cast<unsigned char>(hi * 16 + lo);
}

// The escape text of some bytes: prefix and two upper-case digits each.
inline bytes escape_text(const char *prefix, const unsigned char *b, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    bytes out;
    for (size_t i = 0; i < n; ++i) {
        out.insert(out.end(), prefix, prefix + 4);
        out.push_back(static_cast<unsigned char>(digits[b[i] >> 4]));
        out.push_back(static_cast<unsigned char>(digits[b[i] & 0xF]));
    }
    return out;
}

// The Big5 inc of a code point, if it has one.
inline std::optional<inc> big5_of(const model_config &cfg, uint32_t v)
{
    inc c = 0;
    if (cfg.target->ucs4_to_inc(&c, &v, sizeof v) <= 0) return std::nullopt;
    return c;
}

// The transliteration of v as Big5 bytes, or nothing when the default
// replacement applies.
inline std::optional<bytes> transliterated(const model_config &cfg, uint32_t v)
{
    if (cfg.translit == nullptr) return std::nullopt;
    uint32_t sub[GI_UCS4_CAPACITY] = {};
    size_t len = 0;
    if (cfg.translit(sub, &len, &v, sizeof v) == 0) return std::nullopt;
    if (len % 4 != 0 || len > sizeof sub) return std::nullopt;
    bytes out;
    for (size_t i = 0; i < len / 4; ++i) {
        std::optional<inc> c = big5_of(cfg, sub[i]);
        if (!c) return std::nullopt;
        append_inc_bytes(out, *c);
    }
    return out;
}

// One conversion call over t from start, with everything after start as its
// input.
inline model_result model_call(const bytes &t, size_t start, const model_config &cfg)
{
    model_result r;
    size_t pos = start;
    size_t room = cfg.room;
    size_t count = 0;
    const uint32_t f = cfg.flags;
    auto finish = [&](int err) {
        r.err = err;
        r.consumed = pos - start;
        r.counted = count;
        r.result = err != 0 ? static_cast<size_t>(-1) : count;
        return r;
    };
    if (pos == t.size()) return finish(0);
    if (room == 0) return finish(E2BIG);

    for (;;) {
        bool emitted_raw = false;
        if ((f & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) != 0) {
            if (std::optional<unsigned char> b = escape_at(t, pos, f)) {
                r.out.push_back(*b);
                --room;
                pos += 24;
                emitted_raw = true;
            }
        }
        if (!emitted_raw) {
            const size_t left = t.size() - pos;
            bytes list;
            size_t take = 4;
            size_t non_identical = 0; // counted once the character is consumed
            bool illegal = false;
            int illegal_err = EILSEQ;
            uint32_t v = 0;
            if (left < 4) {
                if (!cfg.string_mode) return finish(EINVAL);
                illegal = true;
                illegal_err = EINVAL;
                take = left;
            } else {
                v = ucs4_at(&t[pos]);
                illegal = illegal_ucs4(v);
            }
            if (!illegal && v == 0xFEFF) {
                pos += 4;
                goto next;
            }
            if (illegal) {
                if ((f & ILSEQ_DROP) != 0) {
                } else if ((f & STR_REPLACE_BAD) != 0) {
                    list.push_back('?');
                } else if ((f & ILSEQ_TO_HEX) != 0) {
                    list = escape_text("IL--", &t[pos], illegal_err == EINVAL ? 0 : 4);
                } else {
                    return finish(illegal_err);
                }
            } else if (v == 0) {
                if (!cfg.string_mode) {
                    list.push_back(0);
                } else if ((f & STR_KEEP_NUL) == 0) {
                    return finish(0);
                }
            } else if (std::optional<inc> c = big5_of(cfg, v)) {
                append_inc_bytes(list, *c);
            } else {
                non_identical = 4;
                if ((f & NONID_DROP) != 0) {
                } else if ((f & NONID_TO_HEX) != 0) {
                    list = escape_text("NI--", &t[pos], 4);
                } else if (std::optional<bytes> sub = (f & NONID_TRANSLIT) != 0 ? transliterated(cfg, v)
                                                                                   : std::nullopt) {
                    list = *sub;
                } else {
                    list.push_back('?');
                }
            }
            if (list.size() > room) return finish(E2BIG);
            r.out.insert(r.out.end(), list.begin(), list.end());
            room -= list.size();
            pos += take;
            count += non_identical;
        }
    next:
        if (pos == t.size()) return finish(0);
        if (room == 0) return finish(E2BIG);
    }
}

} // namespace fuzz

#endif
