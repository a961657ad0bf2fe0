// Against the C library's iconv(3): every code point of U+0020-U+2FFF and
// U+FF00-U+FFEF that its //TRANSLIT to BIG5 writes as something other than
// "?" (a code its BIG5 lacks, substituted), ours substitutes too. glibc's
// substitutes depend on the locale's data; C.UTF-8 has its full data (the
// plain C locale has a small built-in table).

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "encodings/BIG5.h"
#include "tests/translit/translit_module.h"

#ifdef __GLIBC__
#include <iconv.h>
#endif

namespace {

bool we_convert(uint32_t cp)
{
    inc c = 0;
    return big5_desc.ucs4_to_inc(&c, &cp, sizeof cp) == 4;
}

#ifdef __GLIBC__

// The locale's LC_CTYPE for the scope, the one before restored at its end.
class ctype_locale {
public:
    explicit ctype_locale(const char *name)
        : saved_(std::setlocale(LC_CTYPE, nullptr)), set_(std::setlocale(LC_CTYPE, name) != nullptr)
    {
    }
    ctype_locale(const ctype_locale &) = delete;
    ctype_locale &operator=(const ctype_locale &) = delete;
    ~ctype_locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    bool set() const { return set_; }

private:
    std::string saved_;
    bool set_;
};

// One code point through a C library conversion to Big5: its bytes, or
// false where it fails.
bool libc_convert(iconv_t cd, uint32_t cp, std::string &out)
{
    char in[4];
    for (int i = 0; i < 4; ++i) in[i] = static_cast<char>(cp >> (8 * i));
    char buf[64];
    char *ip = in, *op = buf;
    size_t il = sizeof in, ol = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    out.assign(buf, op);
    return true;
}

TEST(TranslitAgainstTheCLibrary, SubstitutesEveryCharacterItsTranslitSubstitutes)
{
    const ctype_locale locale("C.UTF-8");
    if (!locale.set()) GTEST_SKIP() << "the C.UTF-8 locale is not available";
    const iconv_t plain = iconv_open("BIG5", "UCS-4LE");
    const iconv_t translit = iconv_open("BIG5//TRANSLIT", "UCS-4LE");
    if (plain == reinterpret_cast<iconv_t>(-1) || translit == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "the C library's iconv has no BIG5";

    std::vector<uint32_t> cps;
    for (uint32_t cp = 0x20; cp <= 0x2FFF; ++cp) cps.push_back(cp);
    for (uint32_t cp = 0xFF00; cp <= 0xFFEF; ++cp) cps.push_back(cp);
    size_t substituted = 0;
    std::string missing;
    for (uint32_t cp : cps) {
        std::string out;
        if (we_convert(cp) || libc_convert(plain, cp, out)) continue;   // a code, not a substitute
        if (!libc_convert(translit, cp, out) || out == "?") continue;
        ++substituted;
        if (!translit_test::is_key(cp)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(cp));
            missing += hex;
        }
    }
    iconv_close(plain);
    iconv_close(translit);
    EXPECT_GT(substituted, 500u) << "the C library substituted almost nothing: is its locale data there?";
    EXPECT_EQ(missing, "") << "the C library substitutes these and we write \"?\"";
}

#else

TEST(TranslitAgainstTheCLibrary, SubstitutesEveryCharacterItsTranslitSubstitutes)
{
    GTEST_SKIP() << "the C library is not glibc: its //TRANSLIT is not the one compared with";
}

#endif

} // namespace
