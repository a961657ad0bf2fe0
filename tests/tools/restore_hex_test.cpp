// --restore-hex end to end: escapes written by one run turned back into
// their bytes by the next, which escapes are restored, and escapes that the
// converter's reads and conversion calls cut in two (the copy of the
// converter with 7-byte reads cuts every one somewhere).

#include <iconv.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace std::string_literals;
using namespace big5conv_test;

namespace {

class RestoreHex : public program_test {};

INSTANTIATE_TEST_SUITE_P(Programs, RestoreHex, both_programs, program_name);

// The text converted by the C library's iconv(3), standing in for whatever
// a user would read a Big5 file back with.
std::string c_library_iconv(const char *from, const char *to, const std::string &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    std::string out(in.size() * 4 + 16, '\0');
    char *p = const_cast<char *>(in.data());
    size_t left = in.size();
    char *o = out.data();
    size_t room = out.size();
    const size_t r = iconv(cd, &p, &left, &o, &room);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv failed");
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

} // namespace

// Run 1 writes escapes into Big5 text; that text, read back as UTF-8 or
// UCS-4LE, gives run 2 the escapes to restore, and the bytes come back raw.
TEST_P(RestoreHex, RoundTripGivesBackTheEscapedBytes)
{
    // Long enough that the shipped program's reads cut the text too.
    const size_t copies = 9000;
    struct round_trip {
        const char *what;
        std::vector<std::string> escape_args;
        std::string input;
        std::string escaped;   // run 1's Big5 output
        std::string restored;  // run 2's
    };
    const round_trip cases[] = {
        {"a Latin-1 byte in UTF-8 text", {"-f", "UTF-8", "--illegal=hex"}, "caf\xE9 \xE4\xB8\xAD\xE6\x96\x87\n",
         "cafIL--E9 \xA4\xA4\xA4\xE5\n", "caf\xE9 \xA4\xA4\xA4\xE5\n"},
        {"a lone surrogate in UCS-4LE", {"--illegal=hex"}, ucs4({'a', 0xD800, 0x4E2D}),
         "aIL--00IL--D8IL--00IL--00\xA4\xA4", "a\x00\xD8\x00\x00\xA4\xA4"s},
        {"a character Big5 lacks", {"-f", "UTF-8", "--unmappable=hex"}, "caf\xC3\xA9 \xE4\xB8\xAD",
         "cafNI--C3NI--A9 \xA4\xA4", "caf\xC3\xA9 \xA4\xA4"},
        {"a character Big5 lacks, in UCS-4LE", {"--unmappable=hex"}, ucs4({'c', 0xE9, 0x4E2D}),
         "cNI--E9NI--00NI--00NI--00\xA4\xA4", "c\xE9\x00\x00\x00\xA4\xA4"s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(tmp / "original", repeat(c.input, copies));
        std::vector<std::string> args = c.escape_args;
        args.push_back((tmp / "original").string());
        run_result escaped = convert(args);
        ASSERT_EQ(escaped.status, 0) << escaped.err;
        ASSERT_TRUE(escaped.out == repeat(c.escaped, copies)) << escaped.out.substr(0, 64);

        write_file(tmp / "escaped.utf8", c_library_iconv("BIG5", "UTF-8", escaped.out));
        write_file(tmp / "escaped.ucs4", c_library_iconv("BIG5", "UCS-4LE", escaped.out));
        for (const std::vector<std::string> &restore :
             {std::vector<std::string>{"-f", "UTF-8", "--restore-hex", (tmp / "escaped.utf8").string()},
              std::vector<std::string>{"--restore-hex", (tmp / "escaped.ucs4").string()}}) {
            SCOPED_TRACE(restore[0]);
            run_result restored = convert(restore);
            EXPECT_EQ(restored.status, 0) << restored.err;
            EXPECT_TRUE(restored.out == repeat(c.restored, copies)) << restored.out.substr(0, 64);
        }
    }
}

TEST_P(RestoreHex, WhichEscapesAreRestored)
{
    struct restore_case {
        std::vector<std::string> args;
        std::string input;  // UTF-8
        std::string out;
    };
    const restore_case cases[] = {
        {{"--restore-hex"}, "IL--41NI--42", "AB"},
        {{"--restore-hex=both"}, "IL--41NI--42", "AB"},
        {{"--restore-hex=illegal"}, "IL--41NI--42", "ANI--42"},
        {{"--restore-hex=unmappable"}, "IL--41NI--42", "IL--41B"},
        {{}, "IL--41NI--42", "IL--41NI--42"},
        // The byte is written as it is, whatever it would mean in Big5.
        {{"--restore-hex"}, "IL--e9IL--A4NI--00", "\xE9\xA4\x00"s},
        // Not escapes: they stay text.
        {{"--restore-hex"}, "IL-X IL--4G NI-41", "IL-X IL--4G NI-41"},
        {{"--restore-hex"}, "IIL--41", "IA"},
        // A text that ends inside an escape ends with it as text.
        {{"--restore-hex"}, "\xE4\xB8\xAD" "IL--4", "\xA4\xA4IL--4"},
        // Invalid UTF-8 escaped and restored in one run passes through raw.
        {{"--illegal=hex", "--restore-hex=illegal"}, "a\xFF\xE9 \xE4\xB8\xAD", "a\xFF\xE9 \xA4\xA4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-f", "UTF-8"});
        run_result r = convert(args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// A long text of escapes, near-escapes and other characters in random
// order, so that reads and conversion calls end inside escapes at every
// place; the output and the counts are those of the pieces.
TEST_P(RestoreHex, EscapesCutByReadsAndCalls)
{
    struct piece {
        std::u32string text;
        std::string out;
        unsigned nonidentical;
    };
    const piece pieces[] = {
        {U"IL--41", "A", 0}, {U"NI--e9", "\xE9", 0}, {U"IL-X", "IL-X", 0},      {U"IL--4G", "IL--4G", 0},
        {U"IIL--42", "IB", 0}, {U"\u4E2D", "\xA4\xA4", 0}, {U"\u00E9", "?", 1}, {U"x", "x", 0},
    };
    std::mt19937 rng(5);
    std::u32string text;
    std::string out;
    unsigned nonidentical = 0;
    for (int i = 0; i < 20000; ++i) {
        const piece &p = pieces[rng() % std::size(pieces)];
        text += p.text;
        out += p.out;
        nonidentical += p.nonidentical;
    }
    std::string ucs4le;
    for (char32_t cp : text) ucs4le += ucs4({cp});
    write_file(tmp / "text.ucs4", ucs4le);
    write_file(tmp / "text.utf8", c_library_iconv("UCS-4LE", "UTF-8", ucs4le));
    const std::string written = std::to_string(out.size()) + " bytes written, ";
    // UCS-4LE counts characters, UTF-8 bytes (two for each U+00E9).
    struct input_case {
        std::vector<std::string> args;
        std::string summary;
    };
    const input_case inputs[] = {
        {{(tmp / "text.ucs4").string()},
         std::to_string(text.size()) + " characters read, " + written + std::to_string(nonidentical) +
             " characters converted non-identically"},
        {{"-f", "UTF-8", (tmp / "text.utf8").string()},
         std::to_string(fs::file_size(tmp / "text.utf8")) + " bytes read, " + written +
             std::to_string(2 * nonidentical) + " input bytes converted non-identically"},
    };
    for (const input_case &c : inputs) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> all = c.args;
        all.insert(all.begin(), {"--restore-hex", "--verbose"});
        run_result r = convert(all);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == out) << "output of " << r.out.size() << " bytes differs";
        EXPECT_EQ(r.err, "big5conv: " + c.summary + "\n");
    }
}

// Each file is a text of its own: an escape begun at the end of one is
// written as text there, and does not continue into the next.
TEST_P(RestoreHex, AnEscapeDoesNotRunIntoTheNextFile)
{
    write_file(tmp / "one", ucs4({'a', 'I', 'L', '-'}));
    write_file(tmp / "two", ucs4({'-', '4', '1', 'b'}));
    run_result r = convert({"--restore-hex", (tmp / "one").string(), "-", (tmp / "two").string()}, ucs4({'I', 'L'}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "aIL-IL-41b");
}
