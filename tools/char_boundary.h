// Where text of a byte-oriented code set may be cut without cutting a
// character: the converter hands the module its input in slices, and a call
// whose slice ends inside a character returns EINVAL, which carries no count
// of the characters it converted non-identically.
#ifndef TOOLS_CHAR_BOUNDARY_H
#define TOOLS_CHAR_BOUNDARY_H

#include <cstddef>
#include <string>

namespace big5conv {

// Of the `available` bytes at p, where a character of `code_set` (a
// canonical name) starts, the length of the longest start of at most len
// bytes that ends after a whole character: for UTF-8, before the last byte
// at or before len that is no continuation byte (80-BF); for Big5, after the
// last character found from p on, a lead byte (A1-FE) taking the byte after
// it. All that is available when len reaches it; len for a code set whose
// characters it does not know, or a start that holds no whole character.
inline size_t whole_characters(const std::string &code_set, const unsigned char *p, size_t len, size_t available)
{
    if (len >= available) return available;
    if (code_set == "UTF-8") {
        size_t end = len;
        while (end > 0 && p[end] >= 0x80 && p[end] <= 0xBF) --end;
        return end > 0 ? end : len;
    }
    if (code_set == "BIG5") {
        size_t end = 0;
        for (;;) {
            const size_t step = p[end] >= 0xA1 && p[end] <= 0xFE ? 2 : 1;
            if (end + step > len) break;
            end += step;
        }
        return end > 0 ? end : len;
    }
    return len;
}

} // namespace big5conv

#endif
