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

// Of the bytes before `end` (end > 0), where the last character that may
// still be read up to end starts: the last byte that is no continuation
// byte, at most 4 back (a continuation byte there: the reader reads that one
// alone, as every continuation byte that begins a character).
inline size_t utf8_last_start(const unsigned char *p, size_t end)
{
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && utf8_continuation(p[start])) --start;
    return start;
}

// Whether no UTF-8 reader waits for more at `end` (end > 0): the character
// that begins at the last start before it has all its bytes, or is ill
// formed already. A reader is at the start of a character at every byte
// that is no continuation byte (no sequence takes one in after its first
// byte), reads at most utf8_length of its bytes, and reads each
// continuation byte it meets at the start of a character alone; so at such
// an end it is at the start of a character, and it looked at no byte from
// end on to get there. Reads at most the 4 bytes before end, or from p on
// where p is the start of the text.
inline bool utf8_ends_here(const unsigned char *p, size_t end)
{
    const size_t start = utf8_last_start(p, end);
    return utf8_continuation(p[start]) || end - start >= utf8_length(p[start]);
}

// The last end at or before `end` after which no UTF-8 reader waits for more:
// the character before it has all its bytes, or is ill formed already. 0
// when there is none.
inline size_t utf8_end(const unsigned char *p, size_t end)
{
    while (end > 0) {
        if (utf8_ends_here(p, end)) return end;
        end = utf8_last_start(p, end); // no end after that start is one either
    }
    return 0;
}

// The first lead byte of BIG5 (A1) and of CP950 (81); for both every byte
// from there to FE is a lead byte, and a lead byte with any byte 80-FF after
// it is read as a pair, a character or an illegal one.
constexpr unsigned char big5_first_lead = 0xA1;
constexpr unsigned char cp950_first_lead = 0x81;
// BIG5-HKSCS's first lead byte: the same holds from 87 on.
constexpr unsigned char hkscs_first_lead = 0x87;

// The first place at or after `floor` from which the bytes up to `at` are
// all lead bytes (first_lead to FE).
inline size_t big5_lead_run(const unsigned char *p, size_t floor, size_t at, unsigned char first_lead)
{
    size_t run = at;
    while (run > floor && p[run - 1] >= first_lead && p[run - 1] <= 0xFE) --run;
    return run;
}

// Where a Big5 text may be cut so that the two parts read as the whole
// does: the last s in [lo, at] at which every reader is at the start of a
// character, whatever came before lo; 0 when there is none in reach. The
// caller guarantees lo >= 1; the bytes from lo - 1 to at are read.
//
// Why that holds. A byte that is no lead byte (not first_lead-FE) ends the
// character it belongs to: it is read alone, or as the second byte of a
// lead byte before it (a trail byte, or an illegal pair of a lead byte and
// a byte 80-FF), or follows a lead byte that is then read alone (an ASCII
// byte that forms no character with it); in every case the next byte starts
// a character. From there on, a lead byte at the start of a character takes
// the byte after it, whatever it is: while the bytes are all lead bytes,
// they are read in pairs. So from the byte after the last one before at
// that is no lead byte, every second place is a start; the one nearest at
// is the cut, and the reader looked at no byte from there on to reach it.
// Text has such a byte every few characters (ASCII, a trail byte 40-7E);
// only a long run of A1-FE bytes leaves none.
inline size_t big5_cut(const unsigned char *p, size_t lo, size_t at, unsigned char first_lead = big5_first_lead)
{
    const size_t run = big5_lead_run(p, lo - 1, at, first_lead);
    if (run < lo) return 0;
    return run + (at - run) / 2 * 2;
}

// The last end at or before `len` of the Big5 characters from p on, where a
// character starts; 0 when there is none. As for a cut, with the start of
// the text in place of a byte that is no lead byte: only the run of A1-FE
// bytes at the end is read.
inline size_t big5_end(const unsigned char *p, size_t len, unsigned char first_lead = big5_first_lead)
{
    const size_t run = big5_lead_run(p, 0, len, first_lead);
    return run + (len - run) / 2 * 2;
}

// Where a UTF-8 text may be cut so that the two parts read as the whole
// does: the last s in [lo, at] after which no reader waits for more; 0 when
// there is none. The caller guarantees lo >= 4; the bytes from lo - 4 to at
// are read.
inline size_t utf8_cut(const unsigned char *p, size_t lo, size_t at)
{
    for (size_t s = at; s >= lo && s > 0; --s)
        if (utf8_ends_here(p, s)) return s;
    return 0;
}

} // namespace boundary

// Of the len bytes at p, where a character of `code_set` (a canonical name)
// starts, the length of the longest start that ends after a whole UTF-8 or
// Big5 character, 0 when there is none; len for another code set.
// The bytes of context that cut_point needs before lo.
constexpr size_t cut_context = 4;

// Of the text of `code_set` (a canonical name) around p, a place s in
// [lo, at] where it may be cut so that the parts, converted as texts of
// their own one after the other, give what the whole does: each reader is
// at the start of a character there and looked at no byte from there on to
// get there. 0 when there is none; lo >= cut_context, and the bytes from
// lo - cut_context to at are read. Only UTF-8, BIG5, CP950 and BIG5-HKSCS
// are known: 0 for any other code set.
inline size_t cut_point(const std::string &code_set, const unsigned char *p, size_t lo, size_t at)
{
    if (code_set == "UTF-8") return boundary::utf8_cut(p, lo, at);
    if (code_set == "BIG5") return boundary::big5_cut(p, lo, at);
    if (code_set == "CP950") return boundary::big5_cut(p, lo, at, boundary::cp950_first_lead);
    if (code_set == "BIG5-HKSCS") return boundary::big5_cut(p, lo, at, boundary::hkscs_first_lead);
    return 0;
}

inline size_t whole_characters(const std::string &code_set, const unsigned char *p, size_t len)
{
    if (code_set == "UTF-8") return boundary::utf8_end(p, len);
    if (code_set == "BIG5") return boundary::big5_end(p, len);
    if (code_set == "CP950") return boundary::big5_end(p, len, boundary::cp950_first_lead);
    if (code_set == "BIG5-HKSCS") return boundary::big5_end(p, len, boundary::hkscs_first_lead);
    return len;
}

// Whether the text of `code_set` (UTF-8 or UCS-4LE) before `end` ends with
// U+00CA or U+00EA, letters that BIG5-HKSCS writes as one code with a
// combining mark after them: a text to be written in BIG5-HKSCS is not cut
// there. Reads the 4 bytes before end at most.
inline bool ends_with_pair_letter(const std::string &code_set, const unsigned char *p, size_t end)
{
    if (code_set == "UTF-8") return end >= 2 && p[end - 2] == 0xC3 && (p[end - 1] == 0x8A || p[end - 1] == 0xAA);
    if (code_set == "UCS-4LE")
        return end >= 4 && (p[end - 4] == 0xCA || p[end - 4] == 0xEA) && p[end - 3] == 0 && p[end - 2] == 0 &&
               p[end - 1] == 0;
    return false;
}

// Whether a text written in code set `to` must keep such a letter and the
// mark after it in one part.
inline bool writes_pairs(const std::string &to) { return to == "BIG5-HKSCS"; }

// Whether code set `from` reads a code as such a letter and a mark after it
// (BIG5-HKSCS 88 62 is U+00CA U+0304): a letter and one of its marks in
// what it read are then one code of the input.
inline bool reads_pairs(const std::string &from) { return from == "BIG5-HKSCS"; }

// The letters and marks of those codes: each letter with each mark.
inline constexpr uint32_t pair_letters[] = {0x00CA, 0x00EA};
inline constexpr uint32_t pair_marks[] = {0x0304, 0x030C};

// Whether the UCS-4LE characters at p (8 bytes) are a letter and a mark that
// BIG5-HKSCS has as one code (U+00CA or U+00EA, then U+0304 or U+030C).
inline bool is_pair(const unsigned char *p)
{
    return (p[0] == 0xCA || p[0] == 0xEA) && p[1] == 0 && p[2] == 0 && p[3] == 0 && (p[4] == 0x04 || p[4] == 0x0C) &&
           p[5] == 0x03 && p[6] == 0 && p[7] == 0;
}

} // namespace big5conv

#endif
