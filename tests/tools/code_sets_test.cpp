// big5conv as iconv(1) users drive it: every pair of code sets the modules
// offer, by any of their names; input code sets that the C library decodes
// first; the suffixes //TRANSLIT and //IGNORE of -t; -s, -V, -? and --usage;
// and several input files of which some cannot be opened.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace std::string_literals;
using namespace big5conv_test;

namespace {

class CodeSets : public program_test {};

INSTANTIATE_TEST_SUITE_P(Programs, CodeSets, both_programs, program_name);

// Characters of the Basic Multilingual Plane in UTF-16 or UTF-32, from their
// UCS-4LE bytes.
std::string utf16le(const std::string &ucs4le)
{
    std::string s;
    for (size_t i = 0; i + 3 < ucs4le.size(); i += 4) s += ucs4le.substr(i, 2);
    return s;
}

std::string utf32be(const std::string &ucs4le)
{
    std::string s;
    for (size_t i = 0; i + 3 < ucs4le.size(); i += 4)
        s += std::string{ucs4le[i + 3], ucs4le[i + 2], ucs4le[i + 1], ucs4le[i]};
    return s;
}

struct conversion_case {
    std::vector<std::string> args;
    std::string in;
    std::string out;
    int status = 0;
};

} // namespace

TEST_P(CodeSets, ConvertsEveryPairTheModulesOfferByAnyOfTheirNames)
{
    const std::string big5 = fixture("zh-TW.big5"), utf8 = fixture("zh-TW.utf8.txt"), ucs4le = fixture("zh-TW.ucs4le");
    const conversion_case cases[] = {
        {{"-f", "UTF-8", "-t", "BIG5"}, utf8, big5},
        {{"-f", "UCS-4LE", "-t", "BIG5"}, ucs4le, big5},
        {{"-f", "BIG5", "-t", "UTF-8"}, big5, utf8},
        {{"-f", "BIG5", "-t", "UCS-4LE"}, big5, ucs4le},
        // Other names of the same code sets, in any case.
        {{"-f", "utf8", "-t", "big-5"}, utf8, big5},
        {{"-f", "UTF-32LE", "-t", "Big5"}, ucs4le, big5},
        {{"--from-code=cn-big5", "--to-code=utf32le"}, big5, ucs4le},
        {{"-f", "BIG-FIVE", "-t", "Utf-8"}, big5, utf8},
        {{"-f", "csBig5", "-t", "UTF-8//"}, big5, utf8},
        // An input code set that no module reads: the C library decodes it
        // into UCS-4LE for the module from UCS-4LE.
        {{"-f", "UTF-16LE"}, utf16le(ucs4le), big5},
        {{"-f", "UTF-16"}, "\xFF\xFE" + utf16le(ucs4le), big5},
        {{"-f", "UTF-32BE", "-t", "BIG5"}, utf32be(ucs4le), big5},
        {{"-f", "ISO-8859-1", "-s"}, "caf\xE9\n", "caf?\n"},
        // CP950 is another mapping, not a name of this Big5: decoded by the C
        // library, A4 40 is U+4E00 and comes back as A4 40.
        {{"-f", "CP950"}, "\xA4\x40", "\xA4\x40"},
    };
    for (const conversion_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        run_result r = convert(c.args, c.in);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == c.out) << ::testing::PrintToString(r.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_P(CodeSets, TheBundledSampleToBig5AndBackIsTheSampleByteForByte)
{
    const std::string sample = (fs::path(GI_TEST_SOURCE_DIR) / "samples" / "sample-zh-TW.utf8.txt").string();
    const run_result big5 = convert({"-f", "UTF-8", "-t", "BIG5", sample});
    ASSERT_EQ(big5.status, 0) << big5.err;
    const run_result utf8 = convert({"-f", "BIG5", "-t", "UTF-8"}, big5.out);
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_TRUE(utf8.out == read_file(sample)) << utf8.out.substr(0, 64);
    // And through UCS-4LE.
    const run_result ucs4le = convert({"-f", "BIG5", "-t", "UCS-4LE"}, big5.out);
    EXPECT_EQ(ucs4le.status, 0) << ucs4le.err;
    EXPECT_TRUE(convert({}, ucs4le.out).out == big5.out);
}

TEST(CodeSets, APairNoModuleOffersIsAnError)
{
    struct missing_case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string unknown = "' (big5conv -l lists this converter's code sets, iconv -l the C library's)\n";
    const missing_case cases[] = {
        {{"-f", "EUC-TW", "-t", "ISO-8859-1"},
         "big5conv: cannot convert from EUC-TW to ISO-8859-1: this converter always has BIG5, CP950, BIG5-HKSCS, "
         "UTF-8 or UCS-4LE on one side (iconv converts between the C library's code sets)\n"},
        // An unknown code set is named once, with no module file.
        {{"-f", "NO-SUCH-CODE-SET"},
         "big5conv: neither this converter nor the C library knows the code set 'NO-SUCH-CODE-SET" + unknown},
        {{"-f", "UTF-8", "-t", "nope"}, "big5conv: neither this converter nor the C library knows the code set 'NOPE" + unknown},
    };
    for (const missing_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const run_result r = run(GI_TEST_BIG5CONV, c.args, "a");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
    }
}

// 'a', U+00E9 (transliterated as "e"), U+1F600 (no substitute), 'b'; and
// the same with the surrogate U+D800 (illegal) after U+00E9.
TEST_P(CodeSets, SuffixesOfTheOutputCodeSetAreOptionsWhereTheyStand)
{
    const std::map<std::string, std::string> modules{{"GI_HOST_MODULE_DIR", GI_TEST_TRANSLIT_MODULE_DIR}};
    const std::string text = ucs4({'a', 0xE9, 0x1F600, 'b'});
    const std::string bad = ucs4({'a', 0xE9, 0xD800, 0x1F600, 'b'});
    const std::string hex = "aNI--E9NI--00NI--00NI--00NI--00NI--F6NI--01NI--00b";
    const conversion_case cases[] = {
        {{"-t", "BIG5//TRANSLIT"}, text, "ae?b"},
        {{"-t", "big5//translit"}, text, "ae?b"},
        {{"-t", "BIG5//IGNORE"}, bad, "ab", 1},
        {{"-t", "BIG5//TRANSLIT//IGNORE"}, bad, "ae?b", 1},
        {{"-t", "BIG5//IGNORE//TRANSLIT"}, bad, "ae?b", 1},
        {{"-t", "BIG5//TRANSLIT,IGNORE"}, bad, "ae?b", 1},
        {{"-t", "BIG5//"}, text, "a??b"},
        // Later options override earlier ones, the suffixes included.
        {{"-t", "BIG5//IGNORE", "--unmappable=hex"}, bad, hex, 1},
        {{"--unmappable=hex", "-t", "BIG5//TRANSLIT"}, text, "ae?b"},
        {{"-t", "BIG5//IGNORE", "--illegal=replace"}, bad, "a?b", 1},
        {{"-t", "BIG5//TRANSLIT", "-t", "BIG5"}, text, "ae?b"},
    };
    for (const conversion_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        run_result r = convert(c.args, c.in, modules);
        // //IGNORE fails the run when it dropped something, as in iconv(1).
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CodeSets, UnknownSuffixesAndSuffixesOfTheInputAreUsageErrors)
{
    struct usage_case {
        std::vector<std::string> args;
        std::string message;
    };
    const usage_case cases[] = {
        {{"-t", "BIG5//TRANSLITERATE"},
         "unknown suffix '//TRANSLITERATE' in 'BIG5//TRANSLITERATE' (TRANSLIT or IGNORE)"},
        {{"-t", "BIG5//IGNORE,FOO"}, "unknown suffix '//FOO'"},
        {{"-f", "UTF-8//IGNORE"}, "'UTF-8//IGNORE': //TRANSLIT and //IGNORE go with -t, the output"},
    };
    for (const usage_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const run_result r = run(GI_TEST_BIG5CONV, c.args, "a");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("big5conv: " + c.message, 0), 0u) << r.err;
    }
}

TEST(CodeSets, ShortOptionsOfIconv)
{
    const run_result help = run(GI_TEST_BIG5CONV, {"--help"});
    const run_result version = run(GI_TEST_BIG5CONV, {"--version"});
    struct same_case {
        std::vector<std::string> args;
        const run_result &as;
    };
    for (const same_case &c : {same_case{{"-?"}, help}, same_case{{"-V"}, version}, same_case{{"-s", "-V"}, version}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const run_result r = run(GI_TEST_BIG5CONV, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.as.out);
    }
    const run_result usage = run(GI_TEST_BIG5CONV, {"--usage"});
    EXPECT_EQ(usage.status, 0);
    EXPECT_EQ(usage.out, help.out.substr(0, help.out.find('\n') + 1));
}

// -s keeps the warning about a missing transliteration module to itself,
// not the errors.
TEST_P(CodeSets, SilentPrintsNoWarningsButErrors)
{
    const std::map<std::string, std::string> modules{{"GI_HOST_MODULE_DIR", GI_TEST_NO_TRANSLIT_MODULE_DIR}};
    for (const char *silent : {"-s", "--silent"}) {
        SCOPED_TRACE(silent);
        run_result r = convert({silent, "--unmappable=translit"}, ucs4({'a', 0xE9}), modules);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "a?");
        EXPECT_EQ(r.err, "");
        r = convert({silent, "-t", "BIG5//TRANSLIT"}, ucs4({'a', 0xD800}), modules);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "big5conv: standard input: illegal input at byte offset 4\n");
    }
    EXPECT_NE(convert({"-t", "BIG5//TRANSLIT"}, ucs4({'a'}), modules).err.find("no transliteration module"),
              std::string::npos);
}

// As iconv(1) does, an input that cannot be opened is reported and the
// others are converted; the run fails, and a file named by -o is left as it
// was.
TEST_P(CodeSets, InputsGoOnAfterOneThatCannotBeOpened)
{
    write_file(tmp / "one", "one\n");
    write_file(tmp / "two", "two\n");
    const std::string missing = (tmp / "missing").string(), gone = (tmp / "gone").string();
    const std::string one = (tmp / "one").string(), two = (tmp / "two").string();
    struct files_case {
        std::vector<std::string> files;
        std::string out;
        std::string err;
    };
    const std::string cannot_open = ": cannot open: No such file or directory\n";
    const files_case cases[] = {
        {{one, missing, two}, "one\ntwo\n", "big5conv: " + missing + cannot_open},
        {{missing, one, gone}, "one\n", "big5conv: " + missing + cannot_open + "big5conv: " + gone + cannot_open},
        {{missing, "-"}, "in\n", "big5conv: " + missing + cannot_open},
    };
    for (const files_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.files));
        std::vector<std::string> args{"-f", "UTF-8"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        run_result r = convert(args, "in\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }

    write_file(tmp / "out", "old contents");
    run_result r = convert({"-f", "UTF-8", "-o", (tmp / "out").string(), one, missing, two});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "big5conv: " + missing + cannot_open);
    EXPECT_EQ(read_file(tmp / "out"), "old contents");
    EXPECT_EQ(tmp.names_except({"one", "two", "out"}), std::vector<std::string>{});
}
