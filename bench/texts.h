// The benchmark's inputs: seeded, reproducible UCS-4LE texts built from
// pools of characters that every converter under test maps the same way.
#ifndef BENCH_TEXTS_H
#define BENCH_TEXTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The characters a text is drawn from.
struct char_pools {
    std::vector<uint32_t> hanzi;      // in the order of their frequency, most frequent first
    std::vector<uint32_t> punctuation; // see punctuation_candidates(); only those that map
    std::vector<uint32_t> unmappable; // characters that no converter maps
};

// Full-width punctuation of Chinese text, in the roles the generator gives
// them (indices into the list): the candidates before filtering.
const std::vector<uint32_t> &punctuation_candidates();
// Characters from outside Big5 that turn up in Chinese text (accented
// Latin, kana, hangul, emoji): the candidates before filtering.
const std::vector<uint32_t> &unmappable_candidates();

// Shuffles the hanzi so that frequency rank does not follow table order.
void shuffle_hanzi(char_pools &pools, uint64_t seed);

// What a text is made of, in characters.
struct text_mix {
    size_t hanzi = 0;
    size_t punctuation = 0;
    size_t ascii = 0;
    size_t unmappable = 0;
};

struct text {
    std::string name;
    std::vector<unsigned char> ucs4le; // 4 bytes per character
    text_mix mix;
    size_t chars() const { return ucs4le.size() / 4; }
};

// Traditional Chinese prose: clauses of hanzi (Zipf-distributed over the
// pool) separated by full-width punctuation, with occasional ASCII numbers
// and words, paragraphs indented with an ideographic space and ended by a
// newline.
text chinese_text(const char_pools &pools, size_t chars, uint64_t seed);

// English-like ASCII prose: words, spaces, commas, full stops, digits, lines.
text ascii_text(size_t chars, uint64_t seed);

// The Chinese text with one character in every block of 50 replaced by one
// of the unmappable characters.
text unmappable_text(const char_pools &pools, size_t chars, uint64_t seed);

// The kind of each character, as text_mix counts it: ASCII, hanzi (the CJK
// unified and compatibility ideographs) or, for the rest that maps,
// punctuation.
void count_mix(text &t);

// A text of code points in UCS-4LE, counted by kind.
text text_of(std::string name, const std::vector<uint32_t> &code_points);

// The characters of t in UTF-8.
std::vector<unsigned char> utf8_of(const text &t);

// t repeated (and cut) to chars characters, with its counts scaled.
text tiled(const text &t, size_t chars, std::string name);

// Text made like the translations of message catalogues, for machines that
// have none: messages of one to six segments, each a run of hanzi (one to
// eight, Zipf-distributed over the pool) or of ASCII (a word, a number, an
// option such as "--output", a placeholder such as "%s" or a file name,
// with the spaces and ASCII punctuation around it), a full-width comma or
// colon between some hanzi runs, a full stop or nothing at the end, and a
// newline; half the segments are ASCII, which gives about half ASCII
// characters, as the catalogues have.
text catalogue_like_text(const char_pools &pools, size_t chars, uint64_t seed);

} // namespace bench

#endif
