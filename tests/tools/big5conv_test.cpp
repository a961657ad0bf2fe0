// big5conv end to end: the built program run as a process on files in a
// temporary directory. The conversion tests run both the shipped program and
// a copy that reads 7 bytes at a time.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/big5_pairs.h"
#include "tests/support/kernel_texts.h"
#include "tests/tools/big5conv_process.h"

using namespace std::string_literals;
using namespace big5conv_test;

namespace {

// GoogleTest registers the TEST_P cases under the instantiation's prefix, as Programs/Big5conv, so
// they stay apart from the plain TEST cases below, which use the suite name Big5conv without this
// fixture.
class Big5conv : public program_test {};

// program_name goes by index, so the order of the values in both_programs decides which run is
// called Shipped and which SmallBuffers.
INSTANTIATE_TEST_SUITE_P(Programs, Big5conv, both_programs, program_name);

// Tests that only look at the command line need one program.
run_result big5conv(const std::vector<std::string> &args, const std::string &stdin_data = "")
{
    return run(GI_TEST_BIG5CONV, args, stdin_data);
}

} // namespace

// The three fixtures hold the same text, so every way of naming the input and the code sets must
// give the same Big5 bytes.
TEST_P(Big5conv, ConvertsTraditionalChineseToBig5)
{
    const std::string big5 = fixture("zh-TW.big5");
    const std::string utf8_file = data_dir + "/zh-TW.utf8.txt";
    const std::string ucs4_file = data_dir + "/zh-TW.ucs4le";
    struct conversion_case {
        const char *what;
        std::vector<std::string> args;
        std::string stdin_data;
    };
    // The second case gives neither -f nor -t and so pins the defaults, UCS-4LE to BIG5. The last
    // two read standard input, once with no file argument and once through "-".
    const conversion_case cases[] = {
        {"UTF-8 file", {"-f", "UTF-8", utf8_file}, ""},
        {"UCS-4LE file, default code sets", {ucs4_file}, ""},
        {"UCS-4LE named explicitly", {"-f", "UCS-4LE", "-t", "BIG5", ucs4_file}, ""},
        {"UTF-8 on standard input, lower-case names", {"--from-code=utf-8", "--to-code=big5"}, fixture("zh-TW.utf8.txt")},
        {"UCS-4LE on standard input as -", {"-"}, fixture("zh-TW.ucs4le")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = convert(c.args, c.stdin_data);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, big5);
        // A conversion without problems must write nothing at all to standard error.
        EXPECT_EQ(r.err, "");
    }
}

// Input: 'a', U+00E9 (no Big5 code), 'b', the surrogate U+D800 (illegal), 'c'.
TEST_P(Big5conv, BehaviourOptionsForIllegalAndUnmappableInput)
{
    const std::string in = ucs4({'a', 0xE9, 'b', 0xD800, 'c'});
    // An escape stands for one input byte, in input order. U+D800 is 00 D8 00 00 in UCS-4LE and so
    // gives four IL-- escapes; U+00E9 is E9 00 00 00 and gives four NI-- escapes.
    const std::string il = "IL--00IL--D8IL--00IL--00", ni = "NI--E9NI--00NI--00NI--00";
    struct option_case {
        std::vector<std::string> args;
        std::string out;
    };
    // With only --illegal given, U+00E9 still becomes "?", as that is the default for unmappable
    // characters. -c sets both actions to drop, so in "-c --illegal=hex" only the illegal half is
    // changed back and U+00E9 stays dropped.
    const option_case cases[] = {
        {{"--illegal=drop"}, "a?bc"},
        {{"--illegal=replace"}, "a?b?c"},
        {{"--illegal=hex"}, "a?b" + il + "c"},
        {{"--illegal=drop", "--unmappable=drop"}, "abc"},
        {{"--illegal=drop", "--unmappable=hex"}, "a" + ni + "bc"},
        {{"--illegal=replace", "--unmappable=replace"}, "a?b?c"},
        {{"-c"}, "abc"},
        // Later options override earlier ones.
        {{"-c", "--illegal=hex"}, "ab" + il + "c"},
        {{"--unmappable=hex", "-c"}, "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.push_back("-");
        run_result r = convert(args, in);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Through a module whose transliteration module cannot be loaded: the
// default replacement, and one line that says so.
TEST_P(Big5conv, TransliterateFallsBackToTheDefaultWithoutTheModule)
{
    const std::map<std::string, std::string> modules{{"GI_HOST_MODULE_DIR", GI_TEST_NO_TRANSLIT_MODULE_DIR}};
    run_result r = convert({"--unmappable=translit", "--illegal=drop"}, ucs4({'a', 0xE9, 'b', 0xD800, 0xE9}), modules);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a?b?");
    EXPECT_EQ(r.err, "big5conv: no transliteration module could be loaded: what BIG5 lacks is replaced as by "
                     "--unmappable=replace\n"
                     "big5conv: 2 characters that BIG5 lacks and that have no substitute written as \"?\"\n");
    // Nothing is said of the module when transliteration is not asked for.
    EXPECT_EQ(convert({"--illegal=drop"}, ucs4({'a', 0xE9}), modules).err,
              "big5conv: 1 character that BIG5 lacks written as \"?\"\n");
}

// Through a module that loads the build tree's transliteration module: what
// Big5 lacks becomes a readable substitute, and the code points that other
// Big5 mappings use become the bytes those mappings give them.
TEST_P(Big5conv, TransliteratesWithTheBuildTreeModule)
{
    const std::map<std::string, std::string> modules{{"GI_HOST_MODULE_DIR", GI_TEST_TRANSLIT_MODULE_DIR}};
    struct translit_case {
        const char *what;
        std::vector<std::string> args;
        std::string input;
        std::string out;
    };
    // Each pair runs one input with and without the option, so the difference comes from
    // transliteration alone. One character may grow to several: U+20AC becomes "EUR". U+4E2D has a
    // Big5 code and is the same both ways, while U+1F600 shows that "?" remains the last resort.
    const translit_case cases[] = {
        {"without transliteration", {"-f", "UTF-8"}, "caf\xC3\xA9 \xE2\x82\xAC", "caf? ?"},
        {"with it", {"-f", "UTF-8", "--unmappable=translit"}, "caf\xC3\xA9 \xE2\x82\xAC", "cafe EUR"},
        {"Big5 variants", {"--unmappable=translit"}, ucs4({0xFF5E, 0x2027, 0x4E2D}), "\xA1\xE3\xA1\x45\xA4\xA4"},
        {"variants without it", {}, ucs4({0xFF5E, 0x2027, 0x4E2D}), "??\xA4\xA4"},
        {"a character with no substitute", {"--unmappable=translit"}, ucs4({'a', 0x1F600, 'b'}), "a?b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = convert(c.args, c.input, modules);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // A transliterated character counts as converted non-identically.
    EXPECT_NE(convert({"-f", "UTF-8", "--unmappable=translit", "--verbose"}, "caf\xC3\xA9", modules)
                  .err.find("1 character converted non-identically"),
              std::string::npos);
}

// UTF-8 is read by the module UTF-8%BIG5, per --illegal: each maximal
// ill-formed subsequence is one illegal character (one "?"), and U+FFFF is a
// character Big5 lacks.
TEST_P(Big5conv, InvalidUtf8FollowsTheIllegalOption)
{
    // The literal is split because a hex escape takes in every hex digit that follows: "\xFFb"
    // would be read as one escape, not as FF and the letter b.
    const std::string in = "a\xFF" "b\xE4\xB8\xAD" "c";
    struct utf8_case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    };
    // In the fifth case E4 B8 is one cut sequence and gives one "?", while C0, AF, ED, A0 and 80
    // each count alone and give five. Escapes go by byte instead, so E4 B8 gives two of them. In
    // the last case U+FFFF becomes "?" although illegal input is dropped, because it is unmappable
    // and not illegal.
    const utf8_case cases[] = {
        {{"--illegal=drop"}, in, "ab\xA4\xA4" "c"},
        {{"-c"}, in, "ab\xA4\xA4" "c"},
        {{"--illegal=replace"}, in, "a?b\xA4\xA4" "c"},
        {{"--illegal=hex"}, in, "aIL--FFb\xA4\xA4" "c"},
        {{"--illegal=replace"}, "a\xE4\xB8" "b\xC0\xAF\xED\xA0\x80", "a?b?????"},
        {{"--illegal=hex"}, "\xE4\xB8" "b", "IL--E4IL--B8b"},
        {{"--illegal=drop"}, "\xE4\xB8\xAD\xEF\xBF\xBF", "\xA4\xA4?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // Inserted in front so that the case's own options follow; with no file argument the
        // program reads standard input.
        args.insert(args.begin(), {"-f", "UTF-8"});
        run_result r = convert(args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Big5 is read by the module BIG5%UTF-8, per --illegal: every lead byte
// before every byte, as test::big5_pairs says the rule reads them (an ASCII
// byte after an illegal lead byte is read, never lost), from standard input
// and, cut into parts of 64 bytes, with -j 4.
TEST_P(Big5conv, ReadsEveryLeadByteBeforeEveryByteByTheRule)
{
    namespace pairs = test::big5_pairs;
    const auto text = pairs::text();
    const std::string in(text.begin(), text.end());
    write_file(tmp / "pairs.big5", in);
    struct pairs_case {
        std::vector<std::string> args;
        pairs::handling h;
    };
    const pairs_case cases[] = {{{"--illegal=drop"}, pairs::handling::drop},
                                {{"-c"}, pairs::handling::drop},
                                {{"--illegal=replace"}, pairs::handling::replace},
                                {{"--illegal=hex"}, pairs::handling::hex}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string expected;
        for (uint32_t cp : pairs::read_as(c.h)) {
            const auto u = test::utf8_bytes(cp);
            expected.append(u.begin(), u.end());
        }
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-f", "BIG5", "-t", "UTF-8"});
        const run_result r = convert(args, in);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pairs::difference(r.out, expected), "");
        args.insert(args.end(), {"-j", "4", (tmp / "pairs.big5").string()});
        const run_result parts = run(GI_TEST_BIG5CONV_SMALL_PARTS, args);
        EXPECT_EQ(parts.status, 0) << parts.err;
        EXPECT_EQ(pairs::difference(parts.out, expected), "");
    }
}

// An error says what and where, exits 1, and standard output keeps what was
// converted before it.
TEST_P(Big5conv, ErrorsSayWhatAndWhere)
{
    const std::string in_file = (tmp / "in.big5").string();
    // Two characters with a Big5 code, A4A4 and A4E5, then A3C0, which has none, so the error
    // belongs at offset 4.
    write_file(in_file, "\xA4\xA4\xA4\xE5\xA3\xC0");
    struct error_case {
        const char *what;
        std::vector<std::string> args;
        std::string stdin_data;
        std::string out;
        std::string message;
    };
    // Offsets count from 0 in the bytes of the source as given, also where the C library decodes
    // first: U+FFFF is the second UTF-16 unit, so offset 2 is expected, not its offset 4 in
    // UCS-4LE. The s suffix keeps the NUL bytes inside the literals, which a plain C string would
    // end at. The incomplete cases pass -c to show that dropping illegal input does not excuse a
    // text that ends inside a character.
    const error_case cases[] = {
        {"illegal UCS-4", {}, ucs4({'a', 'b', 0xD800, 'c'}), "ab",
         "big5conv: standard input: illegal input at byte offset 8\n"},
        {"illegal UCS-4 above 0x7FFFFFFF", {}, ucs4({'a', 0x80000000}), "a",
         "big5conv: standard input: illegal input at byte offset 4\n"},
        {"invalid UTF-8", {"-f", "UTF-8"}, "ab\xE4\xB8" "c", "ab",
         "big5conv: standard input: illegal input at byte offset 2\n"},
        {"a Big5 code without a character, in a named file", {"-f", "BIG5", "-t", "UTF-8", in_file}, "",
         "\xE4\xB8\xAD\xE6\x96\x87", "big5conv: " + in_file + ": illegal input at byte offset 4\n"},
        {"UTF-16 that the C library cannot decode", {"-f", "UTF-16LE"}, "a\0b\0\x00\xD8" "c\0"s, "ab",
         "big5conv: standard input: illegal input at byte offset 4 (invalid UTF-16LE)\n"},
        {"U+FFFF decoded by the C library, illegal UCS-4", {"-f", "UTF-16LE"}, "a\0\xFF\xFF" "c\0"s, "a",
         "big5conv: standard input: illegal input at byte offset 2\n"},
        {"incomplete UCS-4 at the end", {"-c"}, ucs4({'a'}) + "b\0"s, "a",
         "big5conv: standard input: incomplete character at end of input, at byte offset 4\n"},
        {"incomplete UTF-8 at the end", {"-f", "UTF-8", "-c"}, "ab\xE4\xB8", "ab",
         "big5conv: standard input: incomplete character at end of input, at byte offset 2\n"},
        {"incomplete Big5 at the end", {"-f", "BIG5", "-t", "UTF-8", "-c"}, "ab\xA4", "ab",
         "big5conv: standard input: incomplete character at end of input, at byte offset 2\n"},
        {"missing file", {(tmp / "missing").string()}, "", "",
         "big5conv: " + (tmp / "missing").string() + ": cannot open: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = convert(c.args, c.stdin_data);
        EXPECT_EQ(r.status, 1);
        // What was converted before the error must have reached standard output although the run
        // failed.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_P(Big5conv, InputLargerThanTheBuffersWithCharactersSplitAcrossReads)
{
    // 70 bytes of UTF-8 a copy: reads of any size end inside characters.
    const size_t copies = 3 * 65536 / 70 + 7;
    struct large_case {
        const char *what;
        std::string input;
        std::vector<std::string> args;
    };
    // copies is 196608 / 70 + 7 = 2815, so the UTF-8 input is 197050 bytes. For UCS-4LE, a 7-byte
    // read holds one whole character and 3 bytes of the next, so the small copy has to carry
    // partial characters from read to read.
    const large_case cases[] = {
        {"UTF-8", repeat(fixture("zh-TW.utf8.txt"), copies), {"-f", "UTF-8"}},
        {"UCS-4LE", repeat(fixture("zh-TW.ucs4le"), copies), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(tmp / "large", c.input);
        std::vector<std::string> args = c.args;
        args.push_back((tmp / "large").string());
        run_result r = convert(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Compared inside EXPECT_TRUE so that a failure prints a size and not two strings of over
        // 140000 bytes.
        EXPECT_TRUE(r.out == repeat(fixture("zh-TW.big5"), copies)) << "output of " << r.out.size() << " bytes differs";
    }
}

// Writing BIG5-HKSCS, the module holds U+00CA or U+00EA at the end of a
// call until it sees whether a combining mark follows. A read (or slice)
// that ends with such a letter, followed by a character BIG5-HKSCS lacks,
// must still write the letter before it stops there (it was lost when the
// search for the lacking character took the call back).
TEST_P(Big5conv, ALetterHeldAtTheEndOfAReadIsWrittenBeforeAStop)
{
    const std::string e_circumflex = "\xC3\x8A", sharp_s = "\xE1\xBA\x9E"; // U+00CA, U+1E9E (not in HKSCS)
    const std::string ucs4_e = "\xCA\0\0\0"s, ucs4_x = "x\0\0\0"s, ucs4_sharp_s = "\x9E\x1E\0\0"s;
    struct held_case {
        const char *what;
        const char *from;
        std::string input, expected; // expected: what is written before the stop
    };
    std::vector<held_case> cases;
    for (const size_t n : {65532, 65533, 65534}) {
        cases.push_back({"UTF-8, letter then lacking", "UTF-8", std::string(n, 'a') + e_circumflex + sharp_s,
                         std::string(n, 'a') + "\x88\x66"});
        cases.push_back({"UTF-8, letter, x, lacking", "UTF-8", std::string(n, 'a') + e_circumflex + "x" + sharp_s,
                         std::string(n, 'a') + "\x88\x66x"});
    }
    std::string ucs4_a;
    for (size_t i = 0; i < 16383; ++i) ucs4_a += "a\0\0\0"s;
    cases.push_back({"UCS-4LE, letter then lacking", "UCS-4LE", ucs4_a + ucs4_e + ucs4_sharp_s,
                     std::string(16383, 'a') + "\x88\x66"});
    cases.push_back({"UCS-4LE, letter, x, lacking", "UCS-4LE", ucs4_a + ucs4_e + ucs4_x + ucs4_sharp_s,
                     std::string(16383, 'a') + "\x88\x66x"});
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.input.size()) + " bytes");
        write_file(tmp / "held", c.input);
        run_result r = convert({"-f", c.from, "-t", "BIG5-HKSCS", "--unmappable=fail", (tmp / "held").string()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("U+1E9E"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out == c.expected) << "output of " << r.out.size() << " bytes, expected " << c.expected.size();
    }
}

TEST_P(Big5conv, EachFileIsATextOfItsOwn)
{
    // U+4E2D is 2D 4E 00 00, cut in the middle: the first two bytes end file one, the others begin
    // file two. Joined they would form a character, so success here would mean that bytes were
    // carried over from one file to the next.
    const std::string zhong = ucs4({0x4E2D});
    write_file(tmp / "one", ucs4({'a'}) + zhong.substr(0, 2));
    write_file(tmp / "two", zhong.substr(2) + ucs4({'b'}));
    run_result r = convert({(tmp / "one").string(), (tmp / "two").string()});
    EXPECT_EQ(r.status, 1);
    // The offset is 4, just after the 'a', where the incomplete character begins. The second file
    // adds no message of its own.
    EXPECT_EQ(r.err, "big5conv: " + (tmp / "one").string() + ": incomplete character at end of input, at byte offset 4\n");

    write_file(tmp / "one", ucs4({'a', 0x4E2D}));
    // Inputs are converted in the order of the arguments, with "-" allowed between files and the
    // same file named twice.
    r = convert({(tmp / "one").string(), "-", (tmp / "one").string()}, ucs4({'-'}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a\xA4\xA4-a\xA4\xA4");
}

// Every text ends with the call that ends a text, after all of its input.
TEST_P(Big5conv, EveryTextEndsWithTheResetCall)
{
    write_file(tmp / "one", ucs4({'a', 'b'}));
    write_file(tmp / "empty", "");
    const std::string big = repeat(ucs4({'x'}), 70000);
    write_file(tmp / "big", big);
    run_result r = run(GetParam(), {"-f", "UCS-4LE", "-t", "MARKER", (tmp / "one").string(), "-", (tmp / "empty").string(),
                                    (tmp / "big").string()},
                       ucs4({'c'}), {{"GI_HOST_MODULE_DIR", GI_TEST_MARKER_DIR}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == "ab|c||" + std::string(70000, 'x') + "|") << r.out.substr(0, 20);
}

TEST_P(Big5conv, OutputMayReplaceTheInputFile)
{
    const fs::path file = tmp / "text";
    write_file(file, fixture("zh-TW.ucs4le"));
    // A mode set on purpose, so that the check below notices if the file comes back with other
    // permissions than it had.
    fs::permissions(file, fs::perms(0640));
    run_result r = convert({"-o", file.string(), file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(file), fixture("zh-TW.big5"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    // Nothing else may stay in the directory, such as a temporary file used while writing.
    EXPECT_EQ(tmp.names_except({"text"}), std::vector<std::string>{});
}

TEST_P(Big5conv, FailedRunLeavesNoPartialFile)
{
    // Enough good text before the error that some of it has been written out.
    const std::string in = repeat(fixture("zh-TW.ucs4le"), 3000) + ucs4({0xD800});
    write_file(tmp / "in", in);
    write_file(tmp / "existing", "old contents");
    // Two targets, because a failed run must neither create a file that was not there nor change
    // one that was.
    for (const char *target : {"new", "existing"}) {
        SCOPED_TRACE(target);
        run_result r = convert({"-o", (tmp / target).string(), (tmp / "in").string()});
        EXPECT_EQ(r.status, 1);
        // The surrogate is the last 4 bytes of the input, so its offset is the size less 4.
        EXPECT_NE(r.err.find("illegal input at byte offset " + std::to_string(in.size() - 4)), std::string::npos) << r.err;
        // "new" is not in the list of exceptions, so this fails both when the target was created
        // and when some other file is left behind.
        EXPECT_EQ(tmp.names_except({"in", "existing"}), std::vector<std::string>{});
    }
    EXPECT_EQ(read_file(tmp / "existing"), "old contents");
}

// The counts stay exact whatever the buffers: non-identical characters are
// counted from the conversion calls' results, also where the output buffer
// fills up.
TEST_P(Big5conv, VerboseSummaryCountsWhatWasConverted)
{
    struct summary_case {
        std::vector<std::string> args;
        std::string input;
        std::string summary;
    };
    // In the second case a group of three characters gives 24 + 24 + 2 = 50 bytes, and 6000 groups
    // give 300000. Illegal input is read but not counted as non-identical: in C3 A9 FF 61 only the
    // two bytes of U+00E9 count. In the Big5 case with -c, each copy writes 4 bytes: 3 for A440
    // and 1 for the 0A, which survives when the lead byte before it is dropped. The expected lines
    // also check singular and plural.
    const summary_case cases[] = {
        {{}, fixture("zh-TW.ucs4le"), "32 characters read, 51 bytes written, 0 characters converted non-identically"},
        // More output than the shipped program's output buffer holds.
        {{"--unmappable=hex"}, repeat(ucs4({0xE9, 0xE9, 0x4E2D}), 6000),
         "18000 characters read, 300000 bytes written, 12000 characters converted non-identically"},
        // A byte-oriented input counts in bytes.
        {{"-f", "UTF-8", "-c"}, "\xC3\xA9\xFF" "a", "4 bytes read, 1 byte written, 2 input bytes converted non-identically"},
        {{"-f", "BIG5", "-t", "UTF-8"}, fixture("zh-TW.big5"), "51 bytes read, 70 bytes written, 0 input bytes converted non-identically"},
        // Calls cut the text everywhere, also after a cut sequence.
        {{"-f", "UTF-8", "-c"}, repeat("\xC3\xA9\xE4\xB8" "x", 20000),
         "100000 bytes read, 20000 bytes written, 40000 input bytes converted non-identically"},
        {{"-f", "BIG5", "-t", "UTF-8", "-c"}, repeat("\xA4\x40\xA4\x0A\xA3\xC0", 20000),
         "120000 bytes read, 80000 bytes written, 0 input bytes converted non-identically"},
        // What the C library decodes counts in characters.
        {{"-f", "UTF-16LE", "-c"}, "\xE9\0a\0"s, "2 characters read, 1 byte written, 1 character converted non-identically"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--verbose");
        run_result r = convert(args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        // The summary must be the only line on standard error, so no other notice may come with
        // it.
        EXPECT_EQ(r.err, "big5conv: " + c.summary + "\n");
    }
}

TEST(Big5conv, UsageErrorsExit2WithAUsageLine)
{
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"-x"}, {"-o"}, {"--illegal=maybe"}, {"--unmappable"}, {"--unmappable=skip"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        run_result r = big5conv(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("\nUsage: big5conv "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("big5conv: ", 0), 0u) << r.err;
    }
    EXPECT_NE(big5conv({"-f", "UCS-4LE", "--illegal=maybe"}).err.find("invalid --illegal value 'maybe' (one of fail, drop, replace, hex)"),
              std::string::npos);
}

TEST(Big5conv, HelpAndVersion)
{
    run_result help = big5conv({"--help"});
    // Help that was asked for is a success and goes to standard output, unlike the usage line
    // after an error.
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: big5conv ", 0), 0u);
    for (const char *option : {"--from-code", "--to-code", "--list", "--output", "--illegal=ACTION", "--unmappable=ACTION",
                               "--verbose", "GI_HOST_MODULE_DIR"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    run_result version = big5conv({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the prefix is compared, so that the test does not depend on the version number.
    EXPECT_EQ(version.out.rfind("big5conv (big5iconv) ", 0), 0u) << version.out;
}

TEST(Big5conv, UnknownConversionIsAnError)
{
    run_result r = big5conv({"-f", "UCS-4LE", "-t", "KLINGON"}, ucs4({'a'}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("big5conv: neither this converter nor the C library knows the code set 'KLINGON'", 0), 0u)
        << r.err;
    r = big5conv({"-f", "../UCS-4LE"}, ucs4({'a'}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("invalid code-set name"), std::string::npos) << r.err;
}

TEST(Big5conv, ListsTheConversionsOfTheModuleDirectory)
{
    temp_dir dir;
    for (const char *name : {"UCS-4LE%BIG5.so", "EUC-TW%UCS-4LE.so", "notes.txt"}) write_file(dir / name, "");
    run_result r = run(GI_TEST_BIG5CONV, {"-l"}, "", {{"GI_HOST_MODULE_DIR", dir.path().string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "EUC-TW -> UCS-4LE\nUCS-4LE -> BIG5\n"
                     "* -> BIG5 (any other code set that the C library's iconv reads, through UCS-4LE)\n"
                     "EUC-TW -> * (chained: ours into UCS-4LE, then ours or the C library's iconv)\n"
                     "UTF-8, UCS-4LE <-> * (the C library's iconv, any code set it knows; UTF-8 -> UTF-8 validates)\n"
                     "Names are not case sensitive; other names: UTF8 = UTF-8, UTF-32LE = UCS-4LE, UTF32LE = UCS-4LE, "
                     "BIG-5 = BIG5, BIG-FIVE = BIG5, BIGFIVE = BIG5, CN-BIG5 = BIG5, CSBIG5 = BIG5, "
                     "BIG5HKSCS = BIG5-HKSCS, BIG5-HKSCS:2008 = BIG5-HKSCS, "
                     "CP-950 = CP950, WINDOWS-950 = CP950, X-WINDOWS-950 = CP950, MS950 = CP950, MS-950 = CP950, "
                     "BIG5-WINDOWS = CP950\n");

    r = run(GI_TEST_BIG5CONV, {"-l"}, "", {{"GI_HOST_MODULE_DIR", (dir / "missing").string()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the module directory"), std::string::npos) << r.err;
}

TEST(Big5conv, WriteErrorIsReported)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    run_result r = run(GI_TEST_BIG5CONV, {"-f", "UCS-4LE"}, fixture("zh-TW.ucs4le"), {}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "big5conv: standard output: write error: No space left on device\n");
}

// A run whose standard output is a pipe, read to the end as a pipeline's
// next command reads it: the exit status, the text, and how much the pipe
// held before and after.
struct piped_run {
    int status = -1;
    std::string out;
    int size_before = 0;
    int size_after = 0;
};

piped_run run_into_pipe(const std::vector<std::string> &args, const std::string &stdin_data)
{
    temp_dir io;
    write_file(io / "stdin", stdin_data);
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe failed");
    piped_run r;
    r.size_before = fcntl(p[0], F_GETPIPE_SZ);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open((io / "stdin").c_str(), O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(p[1], 1) < 0) _exit(127);
        close(p[0]);
        close(p[1]);
        std::vector<char *> argv{const_cast<char *>(GI_TEST_BIG5CONV)};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(GI_TEST_BIG5CONV, argv.data());
        _exit(127);
    }
    close(p[1]);
    char buf[65536];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.size_after = fcntl(p[0], F_GETPIPE_SZ);
    close(p[0]);
    return r;
}

// A large text widens the pipe it is written to, so that the converter does
// not wait for the reader at every 64 KiB; a small one leaves the pipe as it
// was, not holding the user's pipe allowance for nothing. The text is the
// same as into a file either way.
TEST(Big5conv, LargeTextWidensItsPipe)
{
    const std::string line = ucs4({U'\u4E2D', U'\u6587', U'\n'});
    const struct {
        const char *what;
        size_t lines;
        bool widened;
    } cases[] = {
        {"500 bytes", 100, false},
        {"1.25 MiB", 1 << 18, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = repeat(line, c.lines);
        const piped_run r = run_into_pipe({"-f", "UCS-4LE"}, text);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, big5conv({"-f", "UCS-4LE"}, text).out);
        EXPECT_EQ(r.size_after, c.widened ? std::max(r.size_before, 1 << 20) : r.size_before);
    }
}
