// The code sets whose files big5conv tells apart (UTF-8 and the Big5
// variants), and what a Big5 code that one variant lacks is in another.
#ifndef TOOLS_BIG5_VARIANTS_H
#define TOOLS_BIG5_VARIANTS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/gi_host.h"

namespace big5conv {

// A code set that --identify tries, most specific first, with the
// conversion of the modules that reads it.
struct reader_code_set {
    const char *name;
    const char *to;  // the other side of the module that reads it
};
inline constexpr reader_code_set identified_code_sets[] = {
    {"UTF-8", "BIG5"}, {"BIG5", "UTF-8"}, {"CP950", "UTF-8"}, {"BIG5-HKSCS", "UTF-8"}};

// Where code_set (a canonical name) is a Big5 variant and the bytes at p
// (left of them, at byte offset `offset`) that it reads as illegal are one
// of its lead bytes and a byte that form a character of another variant: "A3 E1 at byte offset 120 is € in CP950
// (try -f CP950)", for the first such variant in the order above whose
// character is not user-defined (else the first whose is). Else "".
std::string variant_hint(const std::string &code_set, const char *p, size_t left, uint64_t offset);

// The bytes as "A3 E1".
std::string hex_bytes(const char *p, size_t n);

} // namespace big5conv

#endif
