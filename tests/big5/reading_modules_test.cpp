// The modules that read Big5 or UTF-8 (BIG5%UCS-4LE, BIG5%UTF-8, UTF-8%BIG5)
// as a host loads them: the sample texts there and back in one call, in
// pieces of every size and in one string call; illegal input under the
// flags; escapes written by one direction restored by the other; a reset
// that writes out a held escape start; and which modules carry the
// Big5-to-UCS table.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "tests/support/big5_pairs.h"
#include "tests/support/kernel_texts.h"
#include "tests/support/module_loader.h"

namespace {

using bytes = std::vector<unsigned char>;

// Loads the four converter modules on first use and drives them through their exported open,
// convert, string and close calls. A test picks a module by name, opens a conversion on it, feeds
// it bytes and compares output, consumed count, return value and errno with fixed expectations. A
// conversion holds its state from one call to the next, so convert_in_pieces can carry cut
// characters over and then ask for held output with a reset. The last test goes past the
// conversion calls and inspects the tables inside each loaded library.
const test::module &module_named(const std::string &name)
{
    static test::module big5_ucs4le(GI_MODULE_DIR "/BIG5%UCS-4LE.so");
    static test::module big5_utf8(GI_MODULE_DIR "/BIG5%UTF-8.so");
    static test::module utf8_big5(GI_MODULE_DIR "/UTF-8%BIG5.so");
    static test::module ucs4le_big5(GI_MODULE_DIR "/UCS-4LE%BIG5.so");
    if (name == "BIG5%UCS-4LE") return big5_ucs4le;
    if (name == "BIG5%UTF-8") return big5_utf8;
    if (name == "UTF-8%BIG5") return utf8_big5;
    // Fallback for any name not listed above, so a further module needs its own branch before this
    // line.
    return ucs4le_big5;
}

bytes file_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // ASSERT_TRUE needs a function that returns void, so an unreadable file is recorded as a
    // failure here and yields an empty vector.
    EXPECT_TRUE(f) << path;
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bytes as_bytes(const std::string &s)
{
    // Converting char to unsigned char is modulo 256, so a byte such as 0xA4 keeps its value
    // whether or not plain char is signed.
    return bytes(s.begin(), s.end());
}

// An open conversion, closed at the end of the scope.
class conversion {
public:
    explicit conversion(const test::module &m, uint32_t flags = 0) : m_(m)
    {
        cd_ = m.open_attr(static_cast<int>(flags), nullptr);
        EXPECT_NE(cd_, GI_ICV_FAILED_HANDLE);
    }
    conversion(const conversion &) = delete;
    conversion &operator=(const conversion &) = delete;
    ~conversion() { m_.close(cd_); }
    test::call_result convert(const bytes &in, size_t room) const { return test::icv_convert(m_, cd_, in, room); }

    // A reset call with room for what it writes.
    std::string reset() const
    {
        // 64 bytes is ample for this file: the longest reset output expected is "IL-" as three
        // UCS-4 values, 12 bytes.
        std::string buf(64, '\0');
        char *op = buf.data();
        size_t ol = buf.size();
        // Null input pointers make this the reset form of iconv. The call lowers ol by what it
        // writes, so 12 bytes written leave 52 and the result is the first 64 - 52 bytes.
        EXPECT_EQ(m_.iconv(cd_, nullptr, nullptr, &op, &ol), 0u);
        return buf.substr(0, buf.size() - ol);
    }

private:
    const test::module &m_;
    void *cd_;
};

// Converts `in` fed `piece` bytes at a time; the bytes a call leaves (a
// character cut by the end of its input) go in front of the next piece.
bytes convert_in_pieces(const test::module &m, const bytes &in, size_t piece, uint32_t flags = 0)
{
    conversion c(m, flags);
    bytes out, pending;
    for (size_t at = 0; at < in.size(); at += piece) {
        pending.insert(pending.end(), in.begin() + static_cast<long>(at),
                       in.begin() + static_cast<long>(std::min(in.size(), at + piece)));
        // Room for any character a byte, escaped in UCS-4LE (24 bytes).
        const test::call_result r = c.convert(pending, 24 * pending.size() + 4);
        EXPECT_TRUE(!r.failed() || r.error == EINVAL) << "piece " << piece << ", errno " << r.error;
        out.insert(out.end(), r.out.begin(), r.out.end());
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(r.consumed));
    }
    EXPECT_TRUE(pending.empty()) << "piece " << piece;
    const std::string tail = c.reset();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

struct text_case {
    const char *module;
    const char *from_file;
    const char *to_file;
};

void PrintTo(const text_case &c, std::ostream *os)
{
    *os << c.module << " " << c.from_file;
}

class ReadingModuleText : public ::testing::TestWithParam<text_case> {};

TEST_P(ReadingModuleText, ConvertsTheSampleInOneCallInPiecesAndAsAString)
{
    const text_case &c = GetParam();
    const test::module &m = module_named(c.module);
    const bytes in = file_bytes(c.from_file);
    const bytes expected = file_bytes(c.to_file);
    // A file that could not be read gives empty input, and the checks below would then say little,
    // so stop here.
    ASSERT_FALSE(in.empty());

    conversion one(m);
    const test::call_result r = one.convert(in, 4 * in.size());
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.consumed, in.size());
    EXPECT_EQ(as_bytes(r.out), expected);

    // Sizes 1 to 7 lie below, at and above the lengths of two-byte Big5 and three-byte UTF-8
    // characters, so the cuts fall at varying places inside them.
    for (size_t piece = 1; piece <= 7; ++piece) EXPECT_EQ(convert_in_pieces(m, in, piece), expected) << piece;

    std::string out(4 * in.size(), '\0');
    // Both lengths go in as sizes and come back as what is left, so the output length is
    // out.size() - out_len and an in_len of 0 means that all input was read.
    size_t in_len = in.size(), out_len = out.size();
    EXPECT_EQ(m.iconvstr(reinterpret_cast<const char *>(in.data()), &in_len, out.data(), &out_len, 0), 0u);
    EXPECT_EQ(in_len, 0u);
    EXPECT_EQ(as_bytes(out.substr(0, out.size() - out_len)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ReadingModuleText,
    ::testing::Values(text_case{"UTF-8%BIG5", GI_TEST_DATA "/zh-TW.utf8.txt", GI_TEST_DATA "/zh-TW.big5"},
                      text_case{"BIG5%UTF-8", GI_TEST_DATA "/zh-TW.big5", GI_TEST_DATA "/zh-TW.utf8.txt"},
                      text_case{"BIG5%UCS-4LE", GI_TEST_DATA "/zh-TW.big5", GI_TEST_DATA "/zh-TW.ucs4le"}));

// A piece as long as the text makes one convert call and one reset. Comparing bytes at the end of
// each round trip also exposes characters that were replaced on the way, which convert_in_pieces
// does not check by itself.
TEST(ReadingModuleText, TheBundledSampleComesBackByteForByte)
{
    const bytes sample = file_bytes(GI_SAMPLE);
    const bytes big5 = convert_in_pieces(module_named("UTF-8%BIG5"), sample, sample.size());
    EXPECT_EQ(convert_in_pieces(module_named("BIG5%UTF-8"), big5, big5.size()), sample);
    const bytes ucs4 = convert_in_pieces(module_named("BIG5%UCS-4LE"), big5, big5.size());
    EXPECT_EQ(convert_in_pieces(module_named("UCS-4LE%BIG5"), ucs4, ucs4.size()), big5);
}

struct flag_case {
    const char *name;
    const char *module;
    uint32_t flags;
    bytes in;
    // Expected return value: FAIL on an error, otherwise the count of input bytes converted with
    // loss, 0 if there were none.
    size_t result;
    int error;
    // Compared in full even for failing calls, where it holds what was written before the
    // offending character.
    std::string out;
};

void PrintTo(const flag_case &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingModuleIllegalInput : public ::testing::TestWithParam<flag_case> {};

TEST_P(ReadingModuleIllegalInput, FollowsTheFlags)
{
    const flag_case &c = GetParam();
    conversion conv(module_named(c.module), c.flags);
    const test::call_result r = conv.convert(c.in, 256);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.out, c.out);
}

constexpr size_t FAIL = static_cast<size_t>(-1);

// After lead byte A4 a newline is no trail byte, so A4 alone is illegal and the newline is read
// afresh. A3 C0 is well formed but has no mapping, and both its bytes are escaped. In UTF-8, the
// cut sequence E4 B8 before 'b' gives one "?", while C0 AF gives two. U+20AC has no Big5 code; its
// "?" counts 3, the length of E2 82 AC. An incomplete end gives EINVAL even when replacing, as
// more input could complete it.
INSTANTIATE_TEST_SUITE_P(
    Flags, ReadingModuleIllegalInput,
    ::testing::Values(
        flag_case{"big5_stops", "BIG5%UTF-8", 0, {'a', 0xA4, '\n', 'b'}, FAIL, EILSEQ, "a"},
        flag_case{"big5_dropped", "BIG5%UTF-8", ILSEQ_DROP, {'a', 0xA4, '\n', 'b'}, 0, 0, "a\nb"},
        flag_case{"big5_replaced", "BIG5%UTF-8", STR_REPLACE_BAD, {'a', 0xA4, '\n', 0x80, 'b'}, 0, 0, "a?\n?b"},
        flag_case{"big5_escaped", "BIG5%UTF-8", ILSEQ_TO_HEX, {0xA3, 0xC0, 0xFF}, 0, 0, "IL--A3IL--C0IL--FF"},
        flag_case{"big5_to_ucs4_replaced", "BIG5%UCS-4LE", STR_REPLACE_BAD, {0x80}, 0, 0, std::string("?\0\0\0", 4)},
        flag_case{"utf8_replaced", "UTF-8%BIG5", STR_REPLACE_BAD, {'a', 0xE4, 0xB8, 'b', 0xC0, 0xAF}, 0, 0, "a?b??"},
        flag_case{"utf8_escaped", "UTF-8%BIG5", ILSEQ_TO_HEX, {0xED, 0xA0, 0x80}, 0, 0, "IL--EDIL--A0IL--80"},
        flag_case{"utf8_unmappable_counted", "UTF-8%BIG5", 0, {0xE2, 0x82, 0xAC, 0xE4, 0xB8, 0x80}, 3, 0,
                  "?\xA4\x40"},
        flag_case{"utf8_incomplete", "UTF-8%BIG5", STR_REPLACE_BAD, {'a', 0xE4, 0xB8}, FAIL, EINVAL, "a"}),
    [](const ::testing::TestParamInfo<flag_case> &p) { return std::string(p.param.name); });

// Every lead byte before every byte, read by both modules in one call and
// in pieces (a lead byte at the end of a piece waits for the next), under
// each handling of illegal input: what test::big5_pairs says the rule makes
// of them.
TEST(ReadingModuleIllegalInput, EveryLeadByteBeforeEveryByteReadsByTheRule)
{
    namespace pairs = test::big5_pairs;
    const auto text = pairs::text();
    const bytes in(text.begin(), text.end());
    for (const pairs::flagged_handling &c : pairs::engine_handlings) {
        bytes utf8, ucs4le;
        for (uint32_t cp : pairs::read_as(c.h)) {
            const auto u = test::utf8_bytes(cp), w = test::ucs4le_bytes(cp);
            utf8.insert(utf8.end(), u.begin(), u.end());
            ucs4le.insert(ucs4le.end(), w.begin(), w.end());
        }
        for (size_t piece : {in.size(), size_t{1}, size_t{3}, size_t{4096}}) {
            SCOPED_TRACE("flags " + std::to_string(c.flags) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(pairs::difference(convert_in_pieces(module_named("BIG5%UTF-8"), in, piece, c.flags), utf8), "");
            EXPECT_EQ(pairs::difference(convert_in_pieces(module_named("BIG5%UCS-4LE"), in, piece, c.flags), ucs4le),
                      "");
        }
        // The escapes of one illegal byte, and of two, restored.
        if (c.h == pairs::handling::hex) {
            const bytes restored = convert_in_pieces(module_named("UTF-8%BIG5"), utf8, utf8.size(), ILSEQ_FROM_HEX);
            EXPECT_EQ(pairs::difference(restored, in), "");
        }
    }
}

// Big5 with bytes that are not Big5, escaped on the way to UTF-8 and
// restored on the way back: the bytes as they stood.
TEST(ReadingModuleEscapes, ComeBackAsTheBytesTheyStoodFor)
{
    // One valid two-byte code, A4 40, stands among a lone 80, a lead byte before a newline, the
    // unmapped pair A3 C0 and a final FF.
    const bytes big5 = {'a', 0x80, 0xA4, 0x40, 0xA4, '\n', 0xA3, 0xC0, 0xFF, 'b'};
    conversion out(module_named("BIG5%UTF-8"), ILSEQ_TO_HEX);
    const test::call_result utf8 = out.convert(big5, 256);
    ASSERT_EQ(utf8.result, 0u);
    EXPECT_EQ(utf8.out, "aIL--80\xE4\xB8\x80IL--A4\nIL--A3IL--C0IL--FFb");
    conversion back(module_named("UTF-8%BIG5"), ILSEQ_FROM_HEX);
    const test::call_result restored = back.convert(as_bytes(utf8.out), 256);
    EXPECT_EQ(restored.result, 0u);
    EXPECT_EQ(as_bytes(restored.out), big5);
}

TEST(ReadingModuleReset, WritesOutAHeldEscapeStart)
{
    for (const char *name : {"UTF-8%BIG5", "BIG5%UTF-8", "BIG5%UCS-4LE"}) {
        conversion c(module_named(name), ILSEQ_FROM_HEX);
        // "IL-" may be the start of an escape such as "IL--80", so it is consumed but kept back;
        // just the x is written.
        const test::call_result r = c.convert(as_bytes("xIL-"), 64);
        EXPECT_EQ(r.result, 0u) << name;
        EXPECT_EQ(r.consumed, 4u) << name << ": the escape start is held";
        const std::string x = std::string(name) == "BIG5%UCS-4LE" ? std::string("x\0\0\0", 4) : "x";
        EXPECT_EQ(r.out, x) << name;
        // With no more input to decide the matter, the reset writes the held characters as
        // ordinary text in the target encoding: 3 bytes, or 12 in UCS-4LE.
        const std::string held = c.reset();
        EXPECT_EQ(held, std::string(name) == "BIG5%UCS-4LE" ? std::string("I\0\0\0L\0\0\0-\0\0\0", 12) : "IL-")
            << name;
    }
}

// Only the modules that read Big5 carry its Big5-to-UCS table: in those
// that write Big5 only, big5_desc finds no UCS value for a two-byte code, as
// the exported one-row big5_unicode_tab says.
TEST(ReadingModuleTable, TwoByteCodesHaveUcsValuesOnlyInTheModulesThatReadBig5)
{
    struct table_case {
        const char *module;
        bool reads_big5;
    };
    for (const table_case &c : {table_case{"BIG5%UCS-4LE", true}, table_case{"BIG5%UTF-8", true},
                                table_case{"UCS-4LE%BIG5", false}, table_case{"UTF-8%BIG5", false}}) {
        SCOPED_TRACE(c.module);
        // Looking the symbol up through the module's own handle finds the descriptor in that
        // library, not one linked into the test program.
        const auto *desc = static_cast<const encoding_desc *>(dlsym(module_named(c.module).lib, "big5_desc"));
        ASSERT_NE(desc, nullptr);
        const auto *one_row = static_cast<const uint32_t *>(dlsym(module_named(c.module).lib, "big5_unicode_tab"));
        ASSERT_NE(one_row, nullptr);
        EXPECT_EQ(one_row[0], 0u);
        EXPECT_EQ(one_row[1], 0u);
        struct code_case {
            inc code;
            uint32_t ucs;
        };
        for (const code_case &k : {code_case{0xA440, 0x4E00}, code_case{0xA461, 0x5140}, code_case{0xF9DC, 0x5AFA}}) {
            // The marker 0xDEAD must survive a failed lookup, which returns 0 and stores nothing;
            // a successful one returns 4.
            uint32_t ucs[2] = {0xDEAD, 0xDEAD};
            size_t len = 99;
            const int r = desc->inc_to_ucs4(ucs, &len, k.code);
            EXPECT_EQ(r, c.reads_big5 ? 4 : 0) << std::hex << k.code;
            EXPECT_EQ(ucs[0], c.reads_big5 ? k.ucs : 0xDEADu) << std::hex << k.code;
        }
        // ASCII needs no table, so 0x41 converts in all four modules.
        uint32_t ucs = 0;
        size_t len = 0;
        EXPECT_EQ(desc->inc_to_ucs4(&ucs, &len, 0x41), 4);
        EXPECT_EQ(ucs, 0x41u);
    }
}

} // namespace
