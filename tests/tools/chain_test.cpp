// Conversions no module does alone, chained through UCS-4LE in one pass:
// our Big5 variants into code sets only the C library writes, our Big5
// variants to themselves and to each other with our tables, UTF-8 and
// UCS-4LE to and from any code set the C library knows; and the pairs
// without our code set on either side, refused.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace std::string_literals;
using namespace big5conv_test;

namespace {

class Chain : public program_test {};

INSTANTIATE_TEST_SUITE_P(Programs, Chain, both_programs, program_name);

struct chain_case {
    const char *name;
    std::vector<std::string> args;
    std::string in;
    std::string out;
    int status;
    std::string err;
};

const std::string lacks_hint = " (-c drops it, -t ISO-8859-1//TRANSLIT transliterates it, "
                               "--unmappable=replace writes \"?\")\n";

} // namespace

TEST_P(Chain, ConvertsAcrossTheChainWithTheOptionsOfEitherSide)
{
    const chain_case cases[] = {
        // Our BIG5, then the C library.
        {"big5 to utf16le", {"-f", "BIG5", "-t", "UTF-16LE"}, "\xA4\x40", "\x00\x4E"s, 0, ""},
        {"big5 to utf16 with its byte order mark", {"-f", "BIG5", "-t", "UTF-16"}, "a", "\xFF\xFE" "a\0"s, 0, ""},
        {"a character the output lacks stops there", {"-f", "BIG5", "-t", "ISO-8859-1"}, "A\xA4\x40" "B", "A", 1,
         "big5conv: standard input: U+4E00 at byte offset 1 is not in ISO-8859-1" + lacks_hint},
        {"its offset far into the input", {"-f", "BIG5", "-t", "ISO-8859-1"}, std::string(100000, 'a') + "\xA4\x40",
         std::string(100000, 'a'), 1,
         "big5conv: standard input: U+4E00 at byte offset 100000 is not in ISO-8859-1" + lacks_hint},
        {"-c drops it", {"-f", "BIG5", "-t", "ISO-8859-1", "-c", "-s"}, "A\xA4\x40" "B", "AB", 0, ""},
        {"//IGNORE drops it and fails", {"-f", "BIG5", "-t", "ISO-8859-1//IGNORE", "-s"}, "A\xA4\x40" "B", "AB", 1,
         "big5conv: what could not be converted was dropped (//IGNORE; -c drops it with exit status 0)\n"},
        {"//TRANSLIT is the C library's", {"-f", "BIG5", "-t", "ISO-8859-1//TRANSLIT"}, "A\xA4\x40" "B", "A?B", 0,
         ""},
        {"--unmappable=replace", {"-f", "BIG5", "-t", "ISO-8859-1", "--unmappable=replace"}, "A\xA4\x40" "B",
         "A?B", 0, "big5conv: characters that ISO-8859-1 lacks (1 input byte) written as \"?\"\n"},
        {"--unmappable=drop", {"-f", "BIG5", "-t", "ISO-8859-1", "--unmappable=drop", "-s"}, "A\xA4\x40" "B", "AB",
         0, ""},
        // Escapes name the character's bytes in the input, as a module that
        // reads it writes them, encoded by the C library.
        {"--unmappable=hex of big5", {"-f", "BIG5", "-t", "ISO-8859-1", "--unmappable=hex"},
         "A\xA4\x40\xA4\x41" "B", "ANI--A4NI--40NI--A4NI--41B", 0, ""},
        {"--unmappable=hex of utf-8", {"-f", "UTF-8", "-t", "ISO-8859-1", "--unmappable=hex"}, "\xC3\xA9\xE4\xB8\x80",
         "\xE9NI--E4NI--B8NI--80", 0, ""},
        {"--unmappable=hex of ucs-4le", {"-f", "UCS-4LE", "-t", "ISO-8859-1", "--unmappable=hex"},
         "a\0\0\0\x00\x4E\0\0"s, "aNI--00NI--4ENI--00NI--00", 0, ""},
        {"every character of a long text escaped in its place",
         {"-f", "BIG5", "-t", "ISO-8859-1", "--unmappable=hex"}, repeat("a\xA4\x40\xA4\x41\n", 5000),
         repeat("aNI--A4NI--40NI--A4NI--41\n", 5000), 0, ""},
        {"every character decoded by the C library escaped in its place",
         {"-f", "UTF-16LE", "-t", "BIG5", "--unmappable=hex"}, repeat("a\0\xAC\x20"s, 5000),
         repeat("aNI--ACNI--20", 5000), 0, ""},
        {"the offset of a character decoded by the C library far into its span",
         {"-f", "UTF-16LE", "-t", "BIG5"}, repeat("\x00\x4E"s, 3000) + "\xAC\x20", repeat("\xA4\x40", 3000), 1,
         "big5conv: standard input: U+20AC at byte offset 6000 is not in BIG5 (-c drops it, -t BIG5//TRANSLIT "
         "transliterates it, --unmappable=replace writes \"?\")\n"},
        // A code read as a letter and its mark is one character: escaped
        // whole, nothing of it written, where the output has the letter but
        // not the mark; written where the output has both.
        {"--unmappable=hex of a letter and its mark", {"-f", "BIG5-HKSCS", "-t", "ISO-8859-1", "--unmappable=hex"},
         "a\x88\x62" "b\x88\x66\x88\xA5", "aNI--88NI--62b\xCANI--88NI--A5", 0, ""},
        {"a letter and its mark the output has", {"-f", "BIG5-HKSCS", "-t", "UTF-16LE", "--unmappable=hex"},
         "\x88\x62", "\xCA\0\x04\x03"s, 0, ""},
        {"--unmappable=hex written in ucs-2le", {"-f", "UTF-8", "-t", "UCS-2LE", "--unmappable=hex"},
         "\xF0\x9F\x98\x80", "N\0I\0-\0-\0F\0" "0\0N\0I\0-\0-\0" "9\0F\0N\0I\0-\0-\0" "9\0" "8\0N\0I\0-\0-\0" "8\0" "0\0"s,
         0, ""},
        {"illegal Big5 at its offset", {"-f", "BIG5", "-t", "UTF-16LE"}, "ab\xFF", "a\0b\0"s, 1,
         "big5conv: standard input: illegal input at byte offset 2\n"},
        {"illegal Big5 dropped", {"-f", "BIG5", "-t", "UTF-16LE", "--illegal=drop"}, "a\xFF" "b", "a\0b\0"s, 0, ""},
        // Our tables on both sides.
        {"big5 to big5, a validating copy", {"-f", "BIG5", "-t", "BIG5"}, "\xA1\x45\xA2\x41", "\xA1\x45\xA2\x41", 0,
         ""},
        {"cp950 to cp950", {"-f", "CP950", "-t", "CP950"}, "\xA3\xE1" "a", "\xA3\xE1" "a", 0, ""},
        {"big5-hkscs to big5-hkscs", {"-f", "BIG5-HKSCS", "-t", "BIG5-HKSCS"}, "\xA4\x40", "\xA4\x40", 0, ""},
        {"cp950 to big5 stops at what big5 lacks", {"-f", "CP950", "-t", "BIG5"}, "a\xA3\xE1" "b", "a", 1,
         "big5conv: standard input: U+20AC at byte offset 1 is not in BIG5 (-c drops it, -t BIG5//TRANSLIT "
         "transliterates it, --unmappable=replace writes \"?\")\n"},
        {"cp950 to big5 with -c", {"-f", "CP950", "-t", "BIG5", "-c", "-s"}, "a\xA3\xE1" "b", "ab", 0, ""},
        {"big5 to big5, illegal input", {"-f", "BIG5", "-t", "BIG5"}, "\xA4\x40\x80", "\xA4\x40", 1,
         "big5conv: standard input: illegal input at byte offset 2\n"},
        // UTF-8 and UCS-4LE through the C library.
        {"utf-8 validated", {"-f", "UTF-8", "-t", "UTF-8"}, "caf\xC3\xA9", "caf\xC3\xA9", 0, ""},
        {"invalid utf-8 stops", {"-f", "UTF-8", "-t", "UTF-8"}, "ab\xFF" "c", "ab", 1,
         "big5conv: standard input: illegal input at byte offset 2 (invalid UTF-8)\n"},
        {"utf-8 cut short", {"-f", "UTF-8", "-t", "UTF-8"}, "ab\xC3", "ab", 1,
         "big5conv: standard input: incomplete character at end of input, at byte offset 2\n"},
        {"utf-8 to utf-16le", {"-f", "UTF-8", "-t", "UTF-16LE"}, "a\xE4\xB8\x80", "a\0\x00\x4E"s, 0, ""},
        {"utf-8 to ucs-4le", {"-f", "UTF-8", "-t", "UCS-4LE"}, "a", "a\0\0\0"s, 0, ""},
        {"ucs-4le to utf-8", {"-f", "UCS-4LE", "-t", "UTF-8"}, "\x00\x4E\0\0"s, "\xE4\xB8\x80", 0, ""},
        {"ucs-4le to iso-8859-1, the offset in bytes", {"-f", "UCS-4LE", "-t", "ISO-8859-1"}, "a\0\0\0\x00\x4E\0\0"s,
         "a", 1, "big5conv: standard input: U+4E00 at byte offset 4 is not in ISO-8859-1" + lacks_hint},
        // UCS-4LE is checked as our modules check it.
        {"a surrogate is illegal ucs-4le", {"-f", "UCS-4LE", "-t", "UTF-16LE"}, "a\0\0\0\x00\xD8\0\0"s, "a\0"s, 1,
         "big5conv: standard input: illegal input at byte offset 4\n"},
        {"and escaped as our modules escape it", {"-f", "UCS-4LE", "-t", "ISO-8859-1", "--illegal=hex"},
         "\x00\xD8\0\0\0\0\0\x80"s, "IL--00IL--D8IL--00IL--00IL--00IL--00IL--00IL--80", 0, ""},
        {"utf-16le to utf-8", {"-f", "UTF-16LE", "-t", "UTF-8"}, "a\0\x00\x4E"s, "a\xE4\xB8\x80", 0, ""},
        {"escapes are restored only where our module writes", {"-f", "BIG5", "-t", "UTF-16LE", "--restore-hex"},
         "NI--A4", "", 1,
         "big5conv: --restore-hex restores escapes only where this converter writes the output, and UTF-16LE is "
         "written by the C library (restore them in a conversion into BIG5, CP950 or BIG5-HKSCS)\n"},
        // Neither side ours.
        {"a pair without our code set", {"-f", "UTF-16", "-t", "ISO-8859-1"}, "a", "", 1,
         "big5conv: cannot convert from UTF-16 to ISO-8859-1: this converter always has BIG5, CP950, BIG5-HKSCS, "
         "UTF-8 or UCS-4LE on one side (iconv converts between the C library's code sets)\n"},
    };
    for (const chain_case &c : cases) {
        SCOPED_TRACE(c.name);
        const run_result r = run(GetParam(), c.args, c.in);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// What our module writing the output dropped, replaced or transliterated
// is counted to the last character, also across many full output buffers
// (a call that stops with a full buffer would lose its count).
TEST_P(Chain, CountsEveryCharacterTheOutputLacks)
{
    std::string in;
    for (int i = 0; i < 20000; ++i) in += "\xAC\x20" "a\0"s;  // U+20AC, which BIG5 lacks, and "a"
    const struct {
        const char *option;
        size_t out_size;
        std::string note;
    } cases[] = {
        {"-c", 20000, ""},
        {"--unmappable=replace", 40000, ""},
        {"--unmappable=translit", 80000, " (20000 transliterated, 0 written as \"?\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        const run_result r = run(GetParam(), {"-f", "UTF-16LE", "-t", "BIG5", c.option, "--verbose"}, in);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.size(), c.out_size);
        EXPECT_EQ(r.err, "big5conv: 40000 characters read, " + std::to_string(c.out_size) +
                             " bytes written, 20000 characters converted non-identically" + c.note + "\n");
    }
}

// A whole text through the chain gives what the C library makes of the
// same text in UTF-8, and our tables give the Big5 back unchanged, across
// every read and output buffer boundary.
TEST_P(Chain, AWholeTextConvertsAsItsUtf8Does)
{
    std::string big5, utf8;
    for (int i = 0; i < 100; ++i) {
        big5 += fixture("zh-TW.big5");
        utf8 += fixture("zh-TW.utf8.txt");
    }
    const run_result from_big5 = run(GetParam(), {"-f", "BIG5", "-t", "UTF-16BE"}, big5);
    const run_result from_utf8 = run(GetParam(), {"-f", "UTF-8", "-t", "UTF-16BE"}, utf8);
    ASSERT_EQ(from_big5.status, 0) << from_big5.err;
    ASSERT_EQ(from_utf8.status, 0) << from_utf8.err;
    EXPECT_TRUE(from_big5.out == from_utf8.out);
    EXPECT_GT(from_big5.out.size(), 1000u);
    const run_result copy = run(GetParam(), {"-f", "BIG5", "-t", "BIG5", "-o", (tmp / "copy").string()}, big5);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_TRUE(read_file(tmp / "copy") == big5);
}

namespace {

// The same text in each input code set: Latin lines, then Chinese, long
// enough for many of the small parts the test copy cuts.
struct chain_text {
    const char *code_set;
    std::string text;
    std::string illegal;  // a character that is not valid in the code set
    std::string cut;      // the start of a character, for the end of the text
};

std::vector<chain_text> chain_texts()
{
    const std::string latin = repeat("Latin line\n", 20);
    const auto both = [&](const std::string &ascii, const char *zh) { return ascii + repeat(fixture(zh), 20); };
    std::string latin_ucs4;
    for (const char c : latin) latin_ucs4 += ucs4({static_cast<char32_t>(c)});
    const std::string big5 = both(latin, "zh-TW.big5");
    return {
        {"BIG5", big5, "\xFF", "\xA4"},
        {"CP950", big5, "\xFF", "\xA4"},
        {"BIG5-HKSCS", big5, "\xFF", "\xA4"},
        {"UTF-8", both(latin, "zh-TW.utf8.txt"), "\xFF", "\xE4\xB8"},
        {"UCS-4LE", both(latin_ucs4, "zh-TW.ucs4le"), ucs4({0xD800}), "A\0"s},
    };
}

// The text with the illegal character after its Latin lines and a few
// lines of Chinese, or cut inside a character at its end.
std::string spoilt(const chain_text &t, bool cut)
{
    if (cut) return t.text + t.cut;
    std::string s = t.text;
    return s.insert(s.size() * 3 / 4 / 4 * 4, t.illegal);
}

} // namespace

// -j on a chained conversion: each part on halves of its own, a byte-order
// mark for the first part only, and the output, messages and exit status
// of one thread, for every option that decides what becomes of what
// cannot be converted.
TEST(ChainInParts, WritesWhatOneThreadWrites)
{
    const std::vector<std::pair<const char *, std::vector<const char *>>> pairs = {
        {"BIG5", {"UTF-16", "UTF-16LE", "UTF-32", "UTF-8", "BIG5", "CP950", "ISO-8859-1"}},
        {"CP950", {"UTF-16BE", "BIG5"}},
        {"BIG5-HKSCS", {"UTF-16", "BIG5"}},
        {"UTF-8", {"UTF-16", "UTF-8", "UCS-4LE", "ISO-8859-1"}},
        {"UCS-4LE", {"UTF-16", "ISO-8859-1"}},
    };
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-c"}, {"--unmappable=replace"}, {"--unmappable=hex"}, {"//TRANSLIT"}, {"//IGNORE"},
        {"--illegal=hex"}, {"--illegal=replace"},
    };
    temp_dir tmp;
    const std::string file = (tmp / "text").string();
    for (const chain_text &t : chain_texts()) {
        const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == std::string(t.code_set); });
        for (const char *to : pair->second) {
            for (const auto &options : option_sets) {
                for (const char *input : {"whole", "illegal", "cut"}) {
                    SCOPED_TRACE(std::string(t.code_set) + " to " + to + " " + ::testing::PrintToString(options) + " " + input);
                    write_file(file, input == std::string("whole") ? t.text : spoilt(t, input == std::string("cut")));
                    std::vector<std::string> args{"-f", t.code_set, "-t", to};
                    for (const std::string &o : options) {
                        if (o.rfind("//", 0) == 0) args[3] += o; else args.push_back(o);
                    }
                    const auto with_jobs = [&](const char *jobs) {
                        std::vector<std::string> a = args;
                        a.insert(a.end(), {"-j", jobs, file});
                        return run(GI_TEST_BIG5CONV_SMALL_PARTS, a);
                    };
                    const run_result one = with_jobs("1"), four = with_jobs("4");
                    EXPECT_EQ(four.status, one.status) << four.err;
                    EXPECT_EQ(four.err, one.err);
                    EXPECT_TRUE(four.out == one.out) << four.out.size() << " bytes against " << one.out.size();
                }
            }
            // The rows above ran on several threads.
            write_file(file, t.text);
            const run_result verbose =
                run(GI_TEST_BIG5CONV_SMALL_PARTS, {"-f", t.code_set, "-t", to, "-c", "-j", "4", "--verbose", file});
            EXPECT_NE(verbose.err.find(" parts on 4 threads"), std::string::npos) << t.code_set << " to " << to << ": " << verbose.err;
        }
    }
}

// An output code set that keeps a shift state is written on one thread, and
// the converter says so; each file is a text of its own, with its own
// byte-order mark, also on several threads.
TEST(ChainInParts, ShiftStatesOnOneThreadAndAMarkForEachFile)
{
    temp_dir tmp;
    const std::string file = (tmp / "text").string();
    write_file(file, chain_texts()[0].text);
    const std::string note =
        "big5conv: ISO-2022-JP keeps a shift state from one character to the next: converted on one thread\n";
    const struct {
        std::vector<std::string> args;
        std::string note;
    } cases[] = {
        {{"-t", "ISO-2022-JP"}, note},
        {{"-t", "ISO-2022-JP", "-s"}, ""},
        {{"-t", "UTF-7"}, "big5conv: UTF-7 keeps a shift state from one character to the next: converted on one thread\n"},
        {{"-t", "UTF-16", file}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args{"-f", "BIG5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(file);
        const run_result one = run(GI_TEST_BIG5CONV_SMALL_PARTS, args);
        args.insert(args.begin(), {"-j", "4"});
        const run_result four = run(GI_TEST_BIG5CONV_SMALL_PARTS, args);
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(four.status, 0) << four.err;
        EXPECT_EQ(four.err, c.note);
        EXPECT_TRUE(four.out == one.out) << four.out.size() << " bytes against " << one.out.size();
    }
    const std::string twice = run(GI_TEST_BIG5CONV_SMALL_PARTS, {"-j", "4", "-f", "BIG5", "-t", "UTF-16", file, file}).out;
    EXPECT_EQ(twice.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(twice.substr(twice.size() / 2, 2), "\xFF\xFE");
}

// Where the input is decoded into UCS-4LE and our module writes the output,
// --unmappable=hex escapes the character's bytes in the input (not the
// UCS-4LE between), on one thread and on several, and --restore-hex on the
// way back gives the input back: a character that decodes into two (88 62
// is U+00CA U+0304) and one of two UTF-16 code units.
TEST(ChainEscapes, NameTheInputBytesAndRestoreThem)
{
    const struct {
        const char *from;
        std::string in;
        std::string out;
        bool back;  // --restore-hex into `from` gives the input back
    } cases[] = {
        {"CP950", "\xA4\x40\xA3\xE1", "\xA4\x40NI--A3NI--E1", true},
        {"BIG5-HKSCS", "a\x88\x62" "b\x88\x40", "aNI--88NI--62bNI--88NI--40", true},
        {"UTF-16LE", "a\0\xAC\x20\x3D\xD8\x00\xDE"s, "aNI--ACNI--20NI--3DNI--D8NI--00NI--DE", false},
    };
    temp_dir tmp;
    const std::string file = (tmp / "text").string(), escaped = (tmp / "escaped").string();
    const std::string lines = repeat("a line of text\n", 20);  // more than one part each side
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        std::string pad = lines;
        if (c.from == "UTF-16LE"s) {
            pad.clear();
            for (const char ch : lines) pad += std::string{ch, '\0'};
        }
        write_file(file, pad + c.in + pad);
        for (const char *jobs : {"1", "4"}) {
            SCOPED_TRACE(jobs);
            const run_result r =
                run(GI_TEST_BIG5CONV_SMALL_PARTS, {"-f", c.from, "-t", "BIG5", "--unmappable=hex", "-j", jobs, file});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, lines + c.out + lines);
            if (!c.back) continue;
            write_file(escaped, r.out);
            const run_result back = run(GI_TEST_BIG5CONV_SMALL_PARTS, {"-f", "BIG5", "-t", c.from, "--restore-hex", escaped});
            EXPECT_EQ(back.status, 0) << back.err;
            EXPECT_TRUE(back.out == pad + c.in + pad) << ::testing::PrintToString(back.out);
        }
    }
}
