// The built transliteration module, loaded as the engine loads it, and the
// rows of the table it was built from.
#ifndef TESTS_TRANSLIT_TRANSLIT_MODULE_H
#define TESTS_TRANSLIT_TRANSLIT_MODULE_H

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace translit_test {

using translit_fn = int (*)(uint32_t *out, size_t *out_len, const uint32_t *in, size_t in_len);

// The rows of translit/translit_table.inc, as the module's source reads them.
struct row {
    uint32_t from;
    uint32_t count;
    uint32_t to[8];
};

inline constexpr row rows[] = {
#include "translit/translit_table.inc"
};

// Whether the table has a row for the code point.
inline bool is_key(uint32_t cp)
{
    const row *it = std::lower_bound(std::begin(rows), std::end(rows), cp,
                                     [](const row &r, uint32_t key) { return r.from < key; });
    return it != std::end(rows) && it->from == cp;
}

// The module's transliterate, or null when it cannot be loaded.
inline translit_fn module_fn()
{
    static void *const lib = dlopen(GI_TEST_CJKV_TRANSLIT, RTLD_NOW | RTLD_LOCAL);
    return lib == nullptr ? nullptr : reinterpret_cast<translit_fn>(dlsym(lib, "transliterate"));
}

} // namespace translit_test

#endif
