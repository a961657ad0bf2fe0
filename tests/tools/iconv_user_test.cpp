// What a user of iconv(1) expects of the converter: the locale's code set
// as the default input, and messages that say what was wrong and what to do.
// Run as root and, through tests/support/as-normal-user.sh, as nobody.

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace std::string_literals;
using namespace big5conv_test;

namespace {

struct command_case {
    const char *what;
    std::vector<std::string> args;
    std::string in;
    std::map<std::string, std::string> env;
    int status;
    std::string out;
    std::string err;  // exactly, or its first line for usage errors
};

void expect_runs_as(const command_case &c)
{
    SCOPED_TRACE(c.what);
    const run_result r = run(GI_TEST_BIG5CONV, c.args, c.in, c.env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(c.status == 2 ? r.err.substr(0, r.err.find('\n') + 1) : r.err, c.err);
}

// Whether /usr/bin/iconv is the GNU C library's, the peer of the tables
// of exit statuses.
bool glibc_iconv()
{
    const run_result version = run("/usr/bin/iconv", {"--version"});
    return version.status == 0 && version.out.find("GLIBC") != std::string::npos;
}

const std::map<std::string, std::string> c_locale{{"LC_ALL", "C"}};
const std::map<std::string, std::string> utf8_locale{{"LC_ALL", "C.UTF-8"}};

} // namespace

// Without -f the input is in the locale's code set; in the C locale, whose
// code set is ASCII, UTF-8. Without -t the output is Big5.
TEST(IconvUser, DefaultInputIsTheLocales)
{
    const command_case cases[] = {
        {"ASCII in the C locale", {}, "hello\n", c_locale, 0, "hello\n", ""},
        {"ASCII in C.UTF-8", {}, "hello\n", utf8_locale, 0, "hello\n", ""},
        {"Chinese UTF-8 in the C locale", {}, "\xE4\xB8\xAD\xE6\x96\x87\n", c_locale, 0, "\xA4\xA4\xA4\xE5\n", ""},
        {"UCS-4LE one -f away", {"-f", "UCS-4LE"}, ucs4({'o', 'k'}), c_locale, 0, "ok", ""},
    };
    for (const command_case &c : cases) expect_runs_as(c);
}

// A long option given a value it takes none is refused as iconv(1) refuses
// it, never with a raw byte; a prefix of several options is ambiguous.
TEST(IconvUser, OptionsSayWhatIsWrong)
{
    const command_case cases[] = {
        {"--verbose=1", {"--verbose=1"}, "", {}, 2, "", "big5conv: option '--verbose' doesn't allow an argument\n"},
        {"--help=x", {"--help=x"}, "", {}, 2, "", "big5conv: option '--help' doesn't allow an argument\n"},
        {"--usage=1", {"--usage=1"}, "", {}, 2, "", "big5conv: option '--usage' doesn't allow an argument\n"},
        {"--quiet=1", {"--quiet=1"}, "", {}, 2, "", "big5conv: option '--quiet' doesn't allow an argument\n"},
        {"an abbreviation", {"--verb=1"}, "", {}, 2, "", "big5conv: option '--verbose' doesn't allow an argument\n"},
        {"--ver", {"--ver"}, "", {}, 2, "",
         "big5conv: option '--ver' is ambiguous; possibilities: '--verbose' '--version'\n"},
        {"an unknown long option", {"--nope=3"}, "", {}, 2, "", "big5conv: unknown option '--nope'\n"},
        {"an unknown short option", {"-cx"}, "", {}, 2, "", "big5conv: unknown option '-x'\n"},
        {"a value missing", {"--illegal"}, "", {}, 2, "", "big5conv: option '--illegal' needs a value\n"},
    };
    for (const command_case &c : cases) expect_runs_as(c);
}

// A character the output lacks stops the conversion, as in iconv(1): what
// came before is written, and the message names the file, the offset, the
// character and what would convert it. Where characters became "?" or were
// dropped, one line says so (not with -s).
TEST(IconvUser, UnmappableStopsAndSaysWhatWouldConvertIt)
{
    const std::string stop = " is not in BIG5 (-c drops it, -t BIG5//TRANSLIT transliterates it, "
                             "--unmappable=replace writes \"?\")\n";
    const command_case cases[] = {
        {"café x", {"-f", "UTF-8"}, "caf\xC3\xA9 x", {}, 1, "caf",
         "big5conv: standard input: U+00E9 at byte offset 3" + stop},
        {"before illegal input", {"-f", "UTF-8"}, "caf\xC3\xA9 \xFF", {}, 1, "caf",
         "big5conv: standard input: U+00E9 at byte offset 3" + stop},
        {"from UCS-4LE", {"-f", "UCS-4LE"}, ucs4({'o', 'k', 0x20AC}), {}, 1, "ok",
         "big5conv: standard input: U+20AC at byte offset 8" + stop},
        {"decoded by the C library", {"-f", "UTF-16LE"}, std::string("a\0\xAC\x20", 4), {}, 1, "a",
         "big5conv: standard input: U+20AC at byte offset 2" + stop},
        {"replaced, and said so", {"-f", "UTF-8", "--unmappable=replace"}, "caf\xC3\xA9 x", {}, 0, "caf? x",
         "big5conv: characters that BIG5 lacks (2 input bytes) written as \"?\"\n"},
        {"dropped, and said so", {"-f", "UCS-4LE", "-c"}, ucs4({'o', 0xE9, 'k', 0x20AC}), {}, 0, "ok",
         "big5conv: 2 characters that BIG5 lacks dropped\n"},
        {"-s says nothing", {"-f", "UTF-8", "-c", "-s"}, "caf\xC3\xA9 x", {}, 0, "caf x", ""},
    };
    for (const command_case &c : cases) expect_runs_as(c);
}

// -c, //TRANSLIT and //IGNORE give the exit status and output of the C
// library's iconv(1) on the same inputs (the table of the manual page),
// where iconv is the GNU C library's.
TEST(IconvUser, ExitStatusesAreThoseOfTheCLibrarysIconv)
{
    if (!glibc_iconv()) GTEST_SKIP() << "no iconv(1) of the GNU C library";
    const struct {
        const char *what;
        std::string text;
    } inputs[] = {
        {"a character Big5 lacks", "caf\xC3\xA9 x\n"},
        {"one with no substitute", "a\xF0\x9F\x98\x80" "b\n"},
        {"illegal input", "a\xFF b\n"},
        {"a character cut short at the end", "a\xE4\xB8"},
    };
    const std::vector<std::vector<std::string>> option_sets = {
        {"-t", "BIG5"},           {"-c", "-t", "BIG5"},           {"-t", "BIG5//TRANSLIT"},
        {"-t", "BIG5//IGNORE"},   {"-t", "BIG5//TRANSLIT//IGNORE"}, {"-c", "-t", "BIG5//TRANSLIT"},
    };
    for (const auto &in : inputs) {
        for (const auto &options : option_sets) {
            SCOPED_TRACE(std::string(in.what) + " " + ::testing::PrintToString(options));
            std::vector<std::string> args{"-f", "UTF-8"};
            args.insert(args.end(), options.begin(), options.end());
            const run_result ours = run(GI_TEST_BIG5CONV, args, in.text);
            const run_result theirs = run("/usr/bin/iconv", args, in.text);
            EXPECT_EQ(ours.status, theirs.status) << ours.err << " / " << theirs.err;
            EXPECT_EQ(ours.out, theirs.out);
        }
    }
}

namespace {

// A row of the manual page's table of exit statuses: the conversion (the
// heading above it), the options, and the statuses for a character the
// output lacks, illegal input and a character cut short at the end.
struct status_row {
    std::string conversion;
    std::string options;
    int status[3];
};

std::vector<status_row> man_page_status_rows()
{
    std::ifstream page(fs::path(GI_TEST_SOURCE_DIR) / "man" / "big5conv.1");
    std::vector<status_row> rows;
    std::string line, conversion;
    bool in_table = false;
    while (std::getline(page, line)) {
        for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
        if (line == ".TS") in_table = true;
        if (line == ".TE") in_table = false;
        if (!in_table || line.empty() || line[0] == '.' || line.rfind("T", 0) == 0 || line.back() == '.') continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (cells.size() == 1) conversion = cells[0];
        if (cells.size() == 4) rows.push_back({conversion, cells[0], {cells[1][0] - '0', cells[2][0] - '0', cells[3][0] - '0'}});
    }
    return rows;
}

// The arguments of a conversion with the options of a row: -c before -t
// (a later option overrides the suffixes of -t), suffixes on the output
// code set.
std::vector<std::string> status_args(const std::string &from, const std::string &to, const std::string &options)
{
    std::vector<std::string> args{"-f", from};
    std::string suffixes;
    std::istringstream words(options);
    for (std::string w; words >> w;) {
        if (w.rfind("//", 0) == 0) suffixes += w;
        else if (w != "(none)") args.push_back(w);
    }
    args.insert(args.end(), {"-t", to + suffixes});
    return args;
}

} // namespace

// The manual page's table of exit statuses is what this converter and the
// C library's iconv(1) give, with the same output, also for chained
// conversions (our Big5 side, the C library's other side); conversions the
// table leaves out give what iconv gives for the same rows.
TEST(IconvUser, TheManPagesStatusesAreThoseOfTheCLibrarysIconv)
{
    if (!glibc_iconv()) GTEST_SKIP() << "no iconv(1) of the GNU C library";
    // Inputs both sides read alike: a character the output lacks (none where
    // it has every one), illegal input, a character cut short at the end.
    const struct {
        const char *name;
        const char *from;
        const char *to;
        std::string inputs[3];
    } conversions[] = {
        {"UTF-8 to BIG5", "UTF-8", "BIG5", {"caf\xC3\xA9 x\n", "a\xFF b\n", "a\xE4\xB8"}},
        {"BIG5 to ISO-8859-1", "BIG5", "ISO-8859-1", {"a\xA4\x40" "b\n", "a\xFF b\n", "a\xA4"}},
        {"BIG5 to UTF-16LE", "BIG5", "UTF-16LE", {"", "a\xFF b\n", "a\xA4"}},
        {"BIG5 to UTF-16", "BIG5", "UTF-16", {"", "a\xA4\x40\xFF b\n", "a\xA4"}},
        {"UTF-8 to ISO-8859-1", "UTF-8", "ISO-8859-1", {"a\xE4\xB8\x80 b\n", "a\xFF b\n", "a\xE4\xB8"}},
        // (No illegal UCS-4LE reads alike: the C library takes a surrogate
        // for a character, which //TRANSLIT writes as "?", and //IGNORE drops
        // a value above 0x7FFFFFFF with exit status 0; this converter reads
        // both as illegal, as its modules do.)
        {"UCS-4LE to ISO-8859-1", "UCS-4LE", "ISO-8859-1", {ucs4({'a', 0x4E00, 'b'}), "", "a\0\0\0a\0"s}},
    };
    const std::vector<status_row> rows = man_page_status_rows();
    ASSERT_EQ(rows.size(), 12u);
    for (const auto &c : conversions) {
        const bool in_table = std::any_of(rows.begin(), rows.end(), [&](const status_row &r) { return r.conversion == c.name; });
        for (const status_row &row : rows) {
            if (in_table ? row.conversion != c.name : row.conversion != rows[0].conversion) continue;
            for (int k = 0; k < 3; ++k) {
                if (c.inputs[k].empty()) continue;
                SCOPED_TRACE(std::string(c.name) + " " + row.options + " input " + std::to_string(k));
                const std::vector<std::string> args = status_args(c.from, c.to, row.options);
                const run_result ours = run(GI_TEST_BIG5CONV, args, c.inputs[k]);
                const run_result theirs = run("/usr/bin/iconv", args, c.inputs[k]);
                EXPECT_EQ(ours.status, theirs.status) << ours.err << " / " << theirs.err;
                EXPECT_EQ(ours.out, theirs.out);
                if (in_table) {
                    EXPECT_EQ(ours.status, row.status[k]);
                }
            }
        }
    }
}
