// Where text of a byte-oriented code set may be cut without cutting a
// character: the converter hands the module its input in slices, and a call
// whose slice ends inside a character returns EINVAL, which carries no count
// of the characters it converted non-identically.
#ifndef TOOLS_CHAR_BOUNDARY_H
#define TOOLS_CHAR_BOUNDARY_H

#include <cstddef>
#include <string>

namespace big5conv {

namespace boundary {

constexpr bool utf8_continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The bytes of the UTF-8 character that byte b begins, were it well formed;
// 1 for a byte that begins none (each is an illegal character by itself).
constexpr size_t utf8_length(unsigned char b) { return b < 0xC2 || b > 0xF4 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// The last end at or before `end` after which no UTF-8 reader waits for more:
// the character before it has all its bytes, or is ill formed already. 0
// when there is none.
inline size_t utf8_end(const unsigned char *p, size_t end)
{
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && end - start < 4 && utf8_continuation(p[start])) --start;
        if (utf8_continuation(p[start]) || end - start >= utf8_length(p[start])) return end;
        end = start;
    }
    return 0;
}

// The last end at or before `len` of the Big5 characters from p on, a lead
// byte (A1-FE) taking the byte after it; 0 when there is none.
inline size_t big5_end(const unsigned char *p, size_t len)
{
    size_t end = 0;
    for (;;) {
        const size_t step = p[end] >= 0xA1 && p[end] <= 0xFE ? 2 : 1;
        if (end + step > len) return end;
        end += step;
    }
}

} // namespace boundary

// Of the len bytes at p, where a character of `code_set` (a canonical name)
// starts, the length of the longest start that ends after a whole UTF-8 or
// Big5 character, 0 when there is none; len for another code set.
inline size_t whole_characters(const std::string &code_set, const unsigned char *p, size_t len)
{
    if (code_set == "UTF-8") return boundary::utf8_end(p, len);
    if (code_set == "BIG5") return boundary::big5_end(p, len);
    return len;
}

} // namespace big5conv

#endif
