// Conversions from UCS-4LE to Big5 through the copy of the engine built to
// load the build tree's transliteration module, for the tests of what the
// module's substitutes become.
#ifndef TESTS_TRANSLIT_TRANSLIT_ENGINE_H
#define TESTS_TRANSLIT_TRANSLIT_ENGINE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"

namespace translit_test {

using test::bytes;

inline bytes ucs4le_of(const std::u32string &cps)
{
    bytes b;
    b.reserve(4 * cps.size());
    for (char32_t cp : cps)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(cp) >> (8 * i)));
    return b;
}

// One call over the whole text, with room for any substitute.
inline test::outcome convert(const std::u32string &cps, uint32_t flags)
{
    test::state st(&ucs4le_desc, &big5_desc, flags);
    EXPECT_TRUE(st.opened());
    return test::convert(st.get(), ucs4le_of(cps), 16 * cps.size() + 16);
}

// The Big5 bytes of text that converts identically.
inline bytes big5_of(const std::u32string &cps)
{
    const test::outcome o = convert(cps, 0);
    EXPECT_EQ(o.result, 0u) << "the expected text converts identically";
    return o.out;
}

// The code points of UTF-8 text (valid UTF-8, as the test files are).
inline std::u32string utf32_of(std::string_view utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? b : b & (0x7Fu >> len);
        for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out.push_back(static_cast<char32_t>(cp));
        i += len;
    }
    return out;
}

} // namespace translit_test

#endif
