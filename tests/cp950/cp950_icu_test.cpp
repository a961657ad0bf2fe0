// The four CP950 modules, loaded as a host loads them, against ICU's
// windows-950: every two-byte code reads as ICU reads it (or is illegal where
// ICU reads nothing), every code point ICU writes as two bytes is written as
// those bytes, and each user-defined area goes to the Private Use Area and
// back in Windows' layout. Skipped with a message where ICU is not installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_loader.h"

#if GI_HAVE_ICU
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#endif

namespace {

using bytes = std::vector<unsigned char>;

constexpr uint32_t NONE = 0xFFFFFFFF;

#if GI_HAVE_ICU
// ICU's windows-950 with no substitution and no fallback.
class icu_windows950 {
public:
    icu_windows950()
    {
        UErrorCode err = U_ZERO_ERROR;
        cnv_ = ucnv_open("windows-950", &err);
        ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    }
    icu_windows950(const icu_windows950 &) = delete;
    icu_windows950 &operator=(const icu_windows950 &) = delete;
    ~icu_windows950() { ucnv_close(cnv_); }

    // The one code point ICU reads the bytes as, NONE for none or several.
    uint32_t read(const bytes &in)
    {
        UChar out[4];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_reset(cnv_);
        const int32_t n = ucnv_toUChars(cnv_, out, 4, reinterpret_cast<const char *>(in.data()),
                                        static_cast<int32_t>(in.size()), &err);
        return U_SUCCESS(err) && n == 1 ? out[0] : NONE;
    }

    // The bytes ICU writes a code point below 0x10000 as (empty for none).
    bytes write(uint32_t cp)
    {
        const UChar in = static_cast<UChar>(cp);
        char out[8];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_reset(cnv_);
        const int32_t n = ucnv_fromUChars(cnv_, out, sizeof out, &in, 1, &err);
        return U_SUCCESS(err) ? bytes(out, out + n) : bytes{};
    }

private:
    UConverter *cnv_ = nullptr;
};
#define SKIP_WITHOUT_ICU() ((void)0)
#else
struct icu_windows950 {
    uint32_t read(const bytes &) { return NONE; }
    bytes write(uint32_t) { return {}; }
};
#define SKIP_WITHOUT_ICU() GTEST_SKIP() << "ICU (libicu-dev) is not installed: CP950 is not compared with windows-950"
#endif

const test::module &module_named(const std::string &name)
{
    static test::module cp950_ucs4le(GI_MODULE_DIR "/CP950%UCS-4LE.so");
    static test::module cp950_utf8(GI_MODULE_DIR "/CP950%UTF-8.so");
    static test::module ucs4le_cp950(GI_MODULE_DIR "/UCS-4LE%CP950.so");
    static test::module utf8_cp950(GI_MODULE_DIR "/UTF-8%CP950.so");
    if (name == "CP950%UCS-4LE") return cp950_ucs4le;
    if (name == "CP950%UTF-8") return cp950_utf8;
    if (name == "UCS-4LE%CP950") return ucs4le_cp950;
    return utf8_cp950;
}

bytes ucs4le(uint32_t cp)
{
    return bytes{static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                 static_cast<unsigned char>(cp >> 16), 0};
}

bytes utf8(uint32_t cp)
{
    if (cp < 0x80) return {static_cast<unsigned char>(cp)};
    if (cp < 0x800) return {static_cast<unsigned char>(0xC0 | cp >> 6), static_cast<unsigned char>(0x80 | (cp & 0x3F))};
    return {static_cast<unsigned char>(0xE0 | cp >> 12), static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F)),
            static_cast<unsigned char>(0x80 | (cp & 0x3F))};
}

// What a module makes of one character's bytes in one call: the output, or
// nothing when the call fails.
bytes convert(const test::module &m, const bytes &in)
{
    void *cd = m.open();
    const test::call_result r = test::icv_convert(m, cd, in, 16);
    m.close(cd);
    if (r.failed() || r.consumed != in.size()) return {};
    return bytes(r.out.begin(), r.out.end());
}

// Every code of the two-byte shape: a lead byte 81-FE, a trail byte 40-7E or
// A1-FE.
std::vector<uint32_t> two_byte_codes()
{
    std::vector<uint32_t> codes;
    for (uint32_t lead = 0x81; lead <= 0xFE; ++lead)
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail)
            if (trail <= 0x7E || trail >= 0xA1) codes.push_back(lead << 8 | trail);
    return codes;
}

bytes code_bytes(uint32_t code)
{
    return {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
}

struct reader {
    const char *module;
    bytes (*form)(uint32_t);
};

class Cp950AgainstIcu : public ::testing::TestWithParam<reader> {};

TEST_P(Cp950AgainstIcu, EveryTwoByteCodeReadsAsIcuReadsIt)
{
    SKIP_WITHOUT_ICU();
    icu_windows950 icu;
    const test::module &m = module_named(GetParam().module);
    int read = 0;
    for (uint32_t code : two_byte_codes()) {
        const uint32_t expected = icu.read(code_bytes(code));
        read += expected != NONE;
        ASSERT_EQ(convert(m, code_bytes(code)), expected == NONE ? bytes{} : GetParam().form(expected))
            << std::hex << code;
    }
    EXPECT_EQ(read, 19720);
}

INSTANTIATE_TEST_SUITE_P(Readers, Cp950AgainstIcu,
                         ::testing::Values(reader{"CP950%UCS-4LE", ucs4le}, reader{"CP950%UTF-8", utf8}),
                         [](const auto &p) { return std::string(p.param.form == ucs4le ? "UCS4LE" : "UTF8"); });

class Cp950WrittenAsIcu : public ::testing::TestWithParam<reader> {};

TEST_P(Cp950WrittenAsIcu, EveryCodePointIcuWritesAsTwoBytesIsWrittenSo)
{
    SKIP_WITHOUT_ICU();
    icu_windows950 icu;
    const test::module &m = module_named(GetParam().module);
    int written = 0;
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const bytes expected = icu.write(cp);
        if (expected.size() != 2) continue;
        ++written;
        ASSERT_EQ(convert(m, GetParam().form(cp)), expected) << std::hex << cp;
    }
    EXPECT_EQ(written, 19710);
}

INSTANTIATE_TEST_SUITE_P(Writers, Cp950WrittenAsIcu,
                         ::testing::Values(reader{"UCS-4LE%CP950", ucs4le}, reader{"UTF-8%CP950", utf8}),
                         [](const auto &p) { return std::string(p.param.form == ucs4le ? "UCS4LE" : "UTF8"); });

// Windows' user-defined areas: {first code, last code, first code point}.
struct area {
    uint32_t first_code, last_code, first_code_point, codes;
};
constexpr area USER_DEFINED[] = {
    {0xFA40, 0xFEFE, 0xE000, 785}, {0x8E40, 0xA0FE, 0xE311, 2983},
    {0x8140, 0x8DFE, 0xEEB8, 2041}, {0xC6A1, 0xC8FE, 0xF6B1, 408}};

TEST(Cp950UserDefined, EachAreaGoesToThePrivateUseAreaAndBack)
{
    SKIP_WITHOUT_ICU();
    icu_windows950 icu;
    for (const area &a : USER_DEFINED) {
        uint32_t cp = a.first_code_point;
        for (uint32_t code : two_byte_codes()) {
            if (code < a.first_code || code > a.last_code) continue;
            ASSERT_EQ(icu.read(code_bytes(code)), cp) << std::hex << code;
            ASSERT_EQ(convert(module_named("CP950%UCS-4LE"), code_bytes(code)), ucs4le(cp)) << std::hex << code;
            ASSERT_EQ(convert(module_named("CP950%UTF-8"), code_bytes(code)), utf8(cp)) << std::hex << code;
            ASSERT_EQ(convert(module_named("UCS-4LE%CP950"), ucs4le(cp)), code_bytes(code)) << std::hex << cp;
            ASSERT_EQ(convert(module_named("UTF-8%CP950"), utf8(cp)), code_bytes(code)) << std::hex << cp;
            ++cp;
        }
        EXPECT_EQ(cp - a.first_code_point, a.codes) << std::hex << a.first_code;
    }
}

} // namespace
