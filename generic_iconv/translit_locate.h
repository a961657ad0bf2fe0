// Where the engine finds the transliteration module that each state loads.
#ifndef GENERIC_ICONV_TRANSLIT_LOCATE_H
#define GENERIC_ICONV_TRANSLIT_LOCATE_H

#include <climits>

namespace gi {

// Room for the path of the transliteration module.
struct translit_path {
    char text[PATH_MAX];
};

// Fills `where` with the transliteration module to load and returns its
// path, or returns null when there is none to load. The file is, when the
// engine was built with a fixed path (GI_TRANSLIT_PATH), that path; otherwise
// "../translit/cjkv_translit.so.1" from the directory of the library or
// program the engine is linked into, which is where the build tree and an
// installation put it beside the module directory. Only an absolute path to
// a regular file (or a link to one) is answered.
const char *locate_translit_module(translit_path &where);

} // namespace gi

#endif
