// Where -j cuts a text into parts that convert as texts of their own: for
// UCS-4LE at every step bytes, for UTF-8 and Big5 at the last place before
// each multiple of step where every reader is at the start of a character
// (cut_point), a part taking in the next where there is none in reach.
#ifndef TOOLS_PARTS_H
#define TOOLS_PARTS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace big5conv {

struct part {
    uint64_t offset = 0;  // in the text
    size_t len = 0;
    uint64_t seen = 0;  // the end of the bytes that its end was chosen by (at or after offset + len)
};

// How far before its nominal place a cut of UTF-8 or Big5 text is looked
// for: a Big5 text has a place to cut every few characters, and one that
// has none in this reach is no text.
constexpr uint64_t max_cut_reach = 4096;

// The n bytes of the text from offset lo on, or nullptr where they cannot be
// read.
using window_function = std::function<const char *(uint64_t lo, size_t n)>;

// The parts of the len bytes of text of `code_set` (a canonical name), with
// step >= 16 and a multiple of 4. The bytes that choose a cut are those
// just before its nominal place, from window; where they cannot be read
// there is no cut, and reading the part says what is wrong. keep_pairs (a
// text written in BIG5-HKSCS): no cut follows U+00CA or U+00EA, which may
// be written as one code with the mark after them.
std::vector<part> cut_into_parts(const std::string &code_set, uint64_t len, uint64_t step,
                                 const window_function &window, bool keep_pairs = false);

} // namespace big5conv

#endif
