// Telling the Big5 variants apart: --identify names the code sets that read
// each file, a BIG5 conversion that stops at a code another variant assigns
// says which, and under -c and --illegal=replace no ASCII byte after a CP950
// lead byte is lost.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace big5conv_test;

namespace {

const std::string euro = "\xA3\xE1";           // € in CP950, no character in BIG5
const std::string big5_text = "\xA4\x40\xA4\xA4"; // 一中 in every Big5
const std::string utf8_text = "\xE4\xB8\x80";  // 一

TEST(Identify, NamesTheCodeSetsThatReadEachFileMostSpecificFirst)
{
    temp_dir tmp;
    struct identify_case {
        const char *file;
        std::string text;
        std::string names;
    };
    const identify_case cases[] = {
        {"euro", "price " + euro + "5\n", "CP950"},
        {"big5", big5_text + "\n", "BIG5,CP950,BIG5-HKSCS"},
        {"utf8", utf8_text + "\n", "UTF-8"},
        {"ascii", "plain\n", "UTF-8,BIG5,CP950,BIG5-HKSCS"},
        {"empty", "", "UTF-8,BIG5,CP950,BIG5-HKSCS"},
        {"user-defined", "\x81\x40", "CP950"},
        {"cut-short", big5_text + "\xA4", ""},
        {"nothing", "\x80\xFF", ""},
    };
    for (const identify_case &c : cases) {
        SCOPED_TRACE(c.file);
        write_file(tmp / c.file, c.text);
        const run_result r = run(GI_TEST_BIG5CONV, {"--identify", (tmp / c.file).string()});
        EXPECT_EQ(r.out, (tmp / c.file).string() + "\t" + c.names + "\n");
        EXPECT_EQ(r.status, c.names.empty() ? 1 : 0) << r.err;
    }
}

TEST(Identify, VerboseSaysWhereEachOtherCodeSetFails)
{
    temp_dir tmp;
    write_file(tmp / "euro", "ab" + euro + big5_text);
    const std::string path = (tmp / "euro").string();
    const run_result r = run(GI_TEST_BIG5CONV, {"--identify", "--verbose", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path + "\tCP950\tUTF-8: A3 at byte offset 2\tBIG5: A3 E1 at byte offset 2"
                            "\tBIG5-HKSCS: A3 E1 at byte offset 2\n");
}

TEST(Identify, OneLinePerFileAndStandardInput)
{
    temp_dir tmp;
    write_file(tmp / "a", utf8_text);
    write_file(tmp / "b", "\x80");
    const std::string a = (tmp / "a").string(), b = (tmp / "b").string(), none = (tmp / "none").string();
    run_result r = run(GI_TEST_BIG5CONV, {"--identify", a, "-"}, euro);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, a + "\tUTF-8\n-\tCP950\n");

    // A file without a name, or one that cannot be opened, fails the run;
    // the others are still named.
    r = run(GI_TEST_BIG5CONV, {"--identify", b, none, a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, b + "\t\n" + a + "\tUTF-8\n");
    EXPECT_EQ(r.err, "big5conv: " + none + ": cannot open: No such file or directory\n");
}

// The euro sign at byte offset 120, on one thread and in parts.
TEST(VariantHint, ABig5ConversionSaysWhichVariantHasTheCode)
{
    temp_dir tmp;
    const std::string text = repeat(big5_text, 30) + euro + repeat(big5_text, 100);
    write_file(tmp / "euro", text);
    const std::string path = (tmp / "euro").string();
    for (const std::string &program : {std::string(GI_TEST_BIG5CONV), std::string(GI_TEST_BIG5CONV_SMALL_PARTS)}) {
        SCOPED_TRACE(program);
        const run_result r = run(program, {"-j", "4", "-f", "BIG5", "-t", "UTF-8", path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "big5conv: " + path +
                             ": illegal input at byte offset 120: A3 E1 at byte offset 120 is \xE2\x82\xAC in CP950 "
                             "(try -f CP950)\n");
    }
    // A variant's character before another's user-defined one; that named
    // by its code point.
    run_result r = run(GI_TEST_BIG5CONV, {"-f", "BIG5", "-t", "UTF-8"}, "a\xFE\xFE");
    EXPECT_EQ(r.err, "big5conv: standard input: illegal input at byte offset 1: FE FE at byte offset 1 is \xE7\xA7\x94 "
                     "in BIG5-HKSCS (try -f BIG5-HKSCS)\n");
    r = run(GI_TEST_BIG5CONV, {"-f", "BIG5-HKSCS", "-t", "UTF-8"}, "a\x87\xFE");
    EXPECT_EQ(r.err, "big5conv: standard input: illegal input at byte offset 1: 87 FE at byte offset 1 is U+F302 in "
                     "CP950 (try -f CP950)\n");
    // No hint for what no variant has, for a byte that is no lead byte of
    // the input's variant (a -j part may end after it), nor where illegal
    // input is handled.
    for (const char *bad : {"a\xFF\x40", "a\xA3\xC0", "a\x81\x40"}) {
        r = run(GI_TEST_BIG5CONV, {"-f", "BIG5", "-t", "UTF-8"}, bad);
        EXPECT_EQ(r.err, "big5conv: standard input: illegal input at byte offset 1\n");
    }
    r = run(GI_TEST_BIG5CONV, {"--illegal=replace", "-f", "BIG5", "-t", "UTF-8"}, euro);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "?");
}

// Every lead byte of CP950 with every ASCII byte that forms no character
// with it (CP950 has one for every trail byte 40-7E): the ASCII byte is read
// again, so it stands in the output under -c and --illegal=replace, also
// where -j cuts the text into parts.
TEST(Cp950LeadBeforeAscii, TheAsciiByteAppearsUnderDropAndReplace)
{
    temp_dir tmp;
    std::string in, dropped, replaced;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int second = 0; second < 0x80; ++second) {
            if (second >= 0x40 && second <= 0x7E) continue;
            in += {static_cast<char>(lead), static_cast<char>(second)};
            dropped += static_cast<char>(second);
            replaced += {'?', static_cast<char>(second)};
        }
    }
    write_file(tmp / "text", in);
    for (const char *jobs : {"1", "4"}) {
        for (const auto &[flag, expected] : {std::pair{"-c", dropped}, std::pair{"--illegal=replace", replaced}}) {
            SCOPED_TRACE(std::string(flag) + " -j " + jobs);
            const run_result r =
                run(GI_TEST_BIG5CONV_SMALL_PARTS, {flag, "-j", jobs, "-f", "CP950", "-t", "UTF-8", (tmp / "text").string()});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, not " << expected.size();
        }
    }
}

} // namespace
