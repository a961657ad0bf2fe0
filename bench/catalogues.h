// Real Traditional Chinese text for the benchmark: the translations in the
// machine's zh_TW message catalogues (GNU .mo files), which the repository
// cannot ship. About half of such text is ASCII (program names, options,
// placeholders like "%s"), alternating with short runs of hanzi and
// full-width punctuation: a harder mix for a converter than prose.
#ifndef BENCH_CATALOGUES_H
#define BENCH_CATALOGUES_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Where the catalogues are looked for by default.
inline constexpr const char *DEFAULT_CATALOGUE_DIR = "/usr/share/locale/zh_TW/LC_MESSAGES";

struct catalogue_text {
    std::vector<uint32_t> code_points; // the translations, each ended by '\n'
    size_t files = 0;                  // catalogues read
    size_t strings = 0;                // translations taken
};

// The translations (msgstr, every plural form) of every "*.mo" file in dir,
// in file-name order, decoded from UTF-8; the catalogue header and strings
// that are not valid UTF-8 are left out, and so is a file that is not a
// well-formed catalogue. Empty when dir holds none.
catalogue_text read_catalogues(const std::string &dir);

// The code points of one .mo file's translations, as read_catalogues takes
// them; false when bytes are not a well-formed catalogue.
bool translations_of_mo(const std::string &bytes, catalogue_text &into);

} // namespace bench

#endif
