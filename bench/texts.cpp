/*
 * Generates the texts and their character counts from nothing but a seed, a length and the pools.
 * A generator seeds its own rng, decides the structure of the text by drawing from it, and hands
 * characters to a writer, which stores them, counts them by kind and cuts the text at the length
 * asked for. Hanzi are picked through zipf, so the order of the pool sets how often each one
 * recurs. The draws form one sequence: adding, removing or reordering one changes what follows for
 * the same seed. The remaining functions derive a text from another, count one or encode it.
 */
#include "bench/texts.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

// splitmix64: small, fast and the same everywhere, so that a seed names the
// same text on every machine and library version.
class rng {
public:
    explicit rng(uint64_t seed) : s_(seed) {}
    uint64_t next()
    {
        // The state moves on by a fixed step and wraps modulo 2^64, which is defined for unsigned
        // types; the mixing below works on a copy.
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    size_t between(size_t lo, size_t hi) { return lo + static_cast<size_t>(next() % (hi - lo + 1)); }
    // True with probability p.
    bool chance(double p) { return unit() < p; }
    // The top 53 bits fill a double's precision exactly, so the result lies in [0, 1) and never
    // reaches 1. Hence chance(0) is never true and chance(1) is always true.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t s_;
};

// Roles of the punctuation list, in the order of punctuation_candidates().
enum punct : size_t {
    COMMA,        // U+FF0C
    ENUM_COMMA,   // U+3001
    SEMICOLON,    // U+FF1B
    COLON,        // U+FF1A
    FULL_STOP,    // U+3002
    QUESTION,     // U+FF1F
    EXCLAMATION,  // U+FF01
    OPEN_QUOTE,   // U+300C
    CLOSE_QUOTE,  // U+300D
    IDEO_SPACE,   // U+3000
    OPEN_PAREN,   // U+FF08
    CLOSE_PAREN,  // U+FF09
    OPEN_TITLE,   // U+300A
    CLOSE_TITLE,  // U+300B
    // The generators require a pool of exactly this size: with one mark filtered out, the later
    // roles would index the wrong characters.
    PUNCT_COUNT
};

// Draws hanzi with Zipf weights 1/rank over the pool, about how often the
// characters of real text recur.
class zipf {
public:
    explicit zipf(size_t n) : cumulative_(n)
    {
        double sum = 0;
        // Running sums of the weights: for three hanzi 1, 1.5 and 1.83.
        for (size_t k = 0; k < n; ++k) cumulative_[k] = sum += 1.0 / static_cast<double>(k + 1);
    }
    size_t draw(rng &r) const
    {
        // Scales one draw to the total weight and finds the first sum above it. With the sums 1,
        // 1.5 and 1.83, u = 1.2 gives index 1. The min below would turn an end() result into the
        // last index. The pool must not be empty, which callers check before they build a zipf.
        double u = r.unit() * cumulative_.back();
        auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
        return std::min(static_cast<size_t>(it - cumulative_.begin()), cumulative_.size() - 1);
    }

private:
    std::vector<double> cumulative_;
};

// Appends characters and keeps the count of each kind, up to a fixed length.
class writer {
public:
    writer(text &t, size_t chars) : t_(t), limit_(chars) { t_.ucs4le.reserve(chars * 4); }
    bool full() const { return t_.chars() >= limit_; }
    void put(uint32_t c, size_t text_mix::*kind)
    {
        // Characters past the limit are dropped and not counted, so generators may finish a
        // sentence without testing for room and the length still comes out exact.
        if (full()) return;
        // Lowest byte first: U+3002 is stored as 02 30 00 00.
        for (int i = 0; i < 4; ++i) t_.ucs4le.push_back(static_cast<unsigned char>(c >> (8 * i)));
        ++(t_.mix.*kind);
    }
    void ascii(const std::string &s)
    {
        for (char ch : s) put(static_cast<unsigned char>(ch), &text_mix::ascii);
    }

private:
    text &t_;
    size_t limit_;
};

std::string latin_word(rng &r, bool capital)
{
    std::string w;
    size_t len = r.between(1, 9);
    for (size_t i = 0; i < len; ++i) w += static_cast<char>('a' + r.between(0, 25));
    // There is a first letter to change, since the length drawn is at least 1.
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

std::string number(rng &r)
{
    // The inner draw picks the range before the outer one picks the value, so about half the
    // numbers are limited to two digits.
    std::string s = std::to_string(r.between(0, r.chance(0.5) ? 99 : 9999));
    if (r.chance(0.2)) s += "." + std::to_string(r.between(0, 9));
    return s;
}

// An ASCII token inside Chinese prose: a number, or a Latin name or acronym.
std::string ascii_token(rng &r)
{
    std::string tok = r.chance(0.6) ? number(r) : latin_word(r, true);
    return r.chance(0.5) ? " " + tok + " " : tok;
}

} // namespace

const std::vector<uint32_t> &punctuation_candidates()
{
    // Must keep the order of enum punct: the generators index the pool by role and check its size,
    // not its order.
    static const std::vector<uint32_t> list = {0xFF0C, 0x3001, 0xFF1B, 0xFF1A, 0x3002, 0xFF1F, 0xFF01,
                                               0x300C, 0x300D, 0x3000, 0xFF08, 0xFF09, 0x300A, 0x300B};
    return list;
}

const std::vector<uint32_t> &unmappable_candidates()
{
    static const std::vector<uint32_t> list = {0x00E9, 0x00FC, 0x00F1, 0x0101, 0x3042,  0x30AB,
                                               0xAC00, 0xD55C, 0x0E01, 0x1F600, 0x1F44D};
    return list;
}

void shuffle_hanzi(char_pools &pools, uint64_t seed)
{
    rng r(seed);
    auto &h = pools.hanzi;
    // A Fisher-Yates shuffle from the end: position i - 1 swaps with one at or before it, possibly
    // itself. Pools of 0 or 1 hanzi are left alone. The algorithm behind std::shuffle is left to
    // the library, so it could give another order elsewhere.
    for (size_t i = h.size(); i > 1; --i) std::swap(h[i - 1], h[r.between(0, i - 1)]);
}

text chinese_text(const char_pools &pools, size_t chars, uint64_t seed)
{
    if (pools.hanzi.empty() || pools.punctuation.size() != PUNCT_COUNT)
        throw std::runtime_error("the character pools are incomplete");
    text t;
    t.name = "chinese";
    rng r(seed);
    zipf rank(pools.hanzi.size());
    writer w(t, chars);
    auto p = [&](size_t role) { w.put(pools.punctuation[role], &text_mix::punctuation); };
    auto hanzi_run = [&](size_t n) {
        for (size_t i = 0; i < n; ++i) w.put(pools.hanzi[rank.draw(r)], &text_mix::hanzi);
    };
    // Fullness is tested between paragraphs only, so the text may end inside a sentence or an open
    // quotation. A length of 0 gives an empty text.
    while (!w.full()) {
        p(IDEO_SPACE);
        p(IDEO_SPACE);
        size_t sentences = r.between(3, 8);
        for (size_t s = 0; s < sentences; ++s) {
            bool quoted = r.chance(0.1);
            if (quoted) p(OPEN_QUOTE);
            size_t clauses = r.between(1, 4);
            for (size_t c = 0; c < clauses; ++c) {
                if (c > 0) {
                    double u = r.unit();
                    // One draw split by cumulative shares: 75% commas, 13% enumeration commas, 7%
                    // semicolons and 5% colons. For example, u = 0.9 gives a semicolon.
                    p(u < 0.75 ? COMMA : u < 0.88 ? ENUM_COMMA : u < 0.95 ? SEMICOLON : COLON);
                }
                size_t len = r.between(3, 14);
                // The value len + 1 stands for no token. With len = 8 and at = 3, three hanzi, the
                // token and five hanzi follow; with at = 9, the min below gives a plain run of
                // eight.
                size_t at = r.chance(0.15) ? r.between(0, len) : len + 1; // where an ASCII token goes
                hanzi_run(std::min(at, len));
                if (at <= len) {
                    w.ascii(ascii_token(r));
                    hanzi_run(len - at);
                }
                if (r.chance(0.04)) {
                    // Drawn once and kept, so that the closing mark matches the opening one.
                    bool title = r.chance(0.5);
                    p(title ? OPEN_TITLE : OPEN_PAREN);
                    hanzi_run(r.between(2, 6));
                    p(title ? CLOSE_TITLE : CLOSE_PAREN);
                }
            }
            double u = r.unit();
            p(u < 0.8 ? FULL_STOP : u < 0.9 ? QUESTION : EXCLAMATION);
            if (quoted) p(CLOSE_QUOTE);
        }
        w.ascii("\n");
    }
    return t;
}

text ascii_text(size_t chars, uint64_t seed)
{
    text t;
    t.name = "ascii";
    rng r(seed);
    writer w(t, chars);
    size_t column = 0;
    bool sentence_start = true;
    while (!w.full()) {
        // At the start of a sentence the || skips its draw. A number also uses up the sentence
        // start, so the word after it is not capitalised on that account.
        std::string word = r.chance(0.05) ? number(r) : latin_word(r, sentence_start || r.chance(0.03));
        sentence_start = false;
        if (r.chance(0.08)) {
            word += ".";
            sentence_start = true;
        } else if (r.chance(0.07)) {
            word += ",";
        }
        // The test leaves room for the space: at column 65 a word of 6 makes a line of 72, while a
        // word of 7 goes to the next line.
        if (column + word.size() >= 72) {
            w.ascii("\n");
            column = 0;
        } else if (column > 0) {
            w.ascii(" ");
            ++column;
        }
        w.ascii(word);
        column += word.size();
    }
    return t;
}

text unmappable_text(const char_pools &pools, size_t chars, uint64_t seed)
{
    if (pools.unmappable.empty()) throw std::runtime_error("no unmappable characters");
    // The same seed gives the same prose as chinese_text, so the two texts differ only in the
    // replaced characters.
    text t = chinese_text(pools, chars, seed);
    t.name = "unmappable 1/50";
    rng r(seed ^ 0x5555);
    text_mix &m = t.mix;
    for (size_t block = 0; block * 50 < t.chars(); ++block) {
        // Block 2 with a draw of 17 replaces character 117. In a last block shorter than 50 the
        // draw may fall past the end, and that block then keeps its characters.
        size_t i = block * 50 + r.between(0, 49);
        if (i >= t.chars()) break;
        unsigned char *at = &t.ucs4le[i * 4];
        // The top byte is widened before its shift, because shifting a promoted int by 24 could
        // reach the sign bit.
        uint32_t old = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
        // Keep the counts of the mix right for what is replaced.
        if (old < 0x80) --m.ascii;
        else if (std::find(pools.punctuation.begin(), pools.punctuation.end(), old) != pools.punctuation.end()) --m.punctuation;
        else --m.hanzi;
        uint32_t c = pools.unmappable[r.between(0, pools.unmappable.size() - 1)];
        for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(c >> (8 * b));
        ++m.unmappable;
    }
    return t;
}

void count_mix(text &t)
{
    // Starts from zero and never counts unmappable characters: accented Latin, kana or emoji would
    // go under punctuation. Running this on the result of unmappable_text would therefore lose its
    // unmappable count. The bytes must come in whole groups of four.
    t.mix = {};
    for (size_t i = 0; i < t.ucs4le.size(); i += 4) {
        const uint32_t c = t.ucs4le[i] | t.ucs4le[i + 1] << 8 | t.ucs4le[i + 2] << 16 |
                           static_cast<uint32_t>(t.ucs4le[i + 3]) << 24;
        if (c < 0x80) ++t.mix.ascii;
        else if ((c >= 0x3400 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00) || c >= 0x20000) ++t.mix.hanzi;
        else ++t.mix.punctuation;
    }
}

text text_of(std::string name, const std::vector<uint32_t> &code_points)
{
    text t;
    t.name = std::move(name);
    t.ucs4le.reserve(code_points.size() * 4);
    for (uint32_t c : code_points)
        for (int i = 0; i < 4; ++i) t.ucs4le.push_back(static_cast<unsigned char>(c >> (8 * i)));
    count_mix(t);
    return t;
}

std::vector<unsigned char> utf8_of(const text &t)
{
    std::vector<unsigned char> u;
    // Four bytes per character is also the most UTF-8 needs, so the buffer does not grow again.
    u.reserve(t.ucs4le.size());
    for (size_t i = 0; i < t.ucs4le.size(); i += 4) {
        const uint32_t c = t.ucs4le[i] | t.ucs4le[i + 1] << 8 | t.ucs4le[i + 2] << 16 |
                           static_cast<uint32_t>(t.ucs4le[i + 3]) << 24;
        const int n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (n == 1) {
            u.push_back(static_cast<unsigned char>(c));
            continue;
        }
        static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        // The lead byte takes the bits above the continuation bytes, which carry six each, highest
        // first. U+4E2D has n = 3 and becomes E4, B8, AD. Values are not validated, so t must hold
        // valid code points.
        u.push_back(static_cast<unsigned char>(lead[n] | c >> (6 * (n - 1))));
        for (int k = n - 2; k >= 0; --k) u.push_back(static_cast<unsigned char>(0x80 | ((c >> (6 * k)) & 0x3F)));
    }
    return u;
}

text tiled(const text &t, size_t chars, std::string name)
{
    // An empty source would make the copy loop below advance by 0 and never end.
    if (t.ucs4le.empty()) throw std::runtime_error("nothing to repeat");
    text r;
    r.name = std::move(name);
    r.ucs4le.resize(chars * 4);
    for (size_t at = 0; at < r.ucs4le.size(); at += t.ucs4le.size())
        std::copy_n(t.ucs4le.begin(), std::min(t.ucs4le.size(), r.ucs4le.size() - at), r.ucs4le.begin() + static_cast<std::ptrdiff_t>(at));
    // Counts are scaled and rounded separately, not recounted, so they are estimates when the last
    // copy is cut: one hanzi and one ASCII character tiled to 3 give 2 and 2.
    const double scale = static_cast<double>(chars) / static_cast<double>(t.chars());
    auto scaled = [&](size_t n) { return static_cast<size_t>(static_cast<double>(n) * scale + 0.5); };
    r.mix = {scaled(t.mix.hanzi), scaled(t.mix.punctuation), scaled(t.mix.ascii), scaled(t.mix.unmappable)};
    return r;
}

text catalogue_like_text(const char_pools &pools, size_t chars, uint64_t seed)
{
    if (pools.hanzi.empty() || pools.punctuation.size() != PUNCT_COUNT)
        throw std::runtime_error("the character pools are incomplete");
    static const char *const options[] = {"--output", "--help", "-f", "--verbose", "--version", "-n"};
    static const char *const placeholders[] = {"%s", "%d", "%zu", "%1$s", "%lu", "\"%s\""};
    static const char *const files[] = {"/etc/fstab", "config.h", "~/.profile", "/dev/null", "README"};
    text t;
    t.name = "catalogue-like";
    rng r(seed);
    zipf rank(pools.hanzi.size());
    writer w(t, chars);
    auto ascii_segment = [&] {
        std::string s;
        // Both 4 and 5 reach the default, so a third of the ASCII segments are words and each
        // other kind gets a sixth.
        switch (r.between(0, 5)) {
        case 0: s = options[r.between(0, std::size(options) - 1)]; break;
        case 1: s = placeholders[r.between(0, std::size(placeholders) - 1)]; break;
        case 2: s = files[r.between(0, std::size(files) - 1)]; break;
        case 3: s = number(r); break;
        default: s = latin_word(r, r.chance(0.3)); break;
        }
        // Each later chance is drawn only if the earlier ones failed: 30% get spaces, 14% a colon,
        // about 11% quotes, and the rest stay bare.
        if (r.chance(0.3)) s = " " + s + " ";
        else if (r.chance(0.2)) s += ": ";
        else if (r.chance(0.2)) s = "'" + s + "'";
        w.ascii(s);
    };
    while (!w.full()) {
        const size_t segments = r.between(1, 6);
        bool after_hanzi = false;
        for (size_t k = 0; k < segments; ++k) {
            if (r.chance(0.5)) {
                ascii_segment();
                after_hanzi = false;
                continue;
            }
            // Two hanzi runs in a row would read as one, so a mark parts them; an ASCII segment
            // between them clears the flag.
            if (after_hanzi) w.put(pools.punctuation[r.chance(0.7) ? COMMA : COLON], &text_mix::punctuation);
            for (size_t i = r.between(1, 8); i > 0; --i) w.put(pools.hanzi[rank.draw(r)], &text_mix::hanzi);
            after_hanzi = true;
        }
        if (after_hanzi && r.chance(0.5)) w.put(pools.punctuation[FULL_STOP], &text_mix::punctuation);
        w.ascii("\n");
    }
    return t;
}

} // namespace bench
