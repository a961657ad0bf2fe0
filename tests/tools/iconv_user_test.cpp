// What a user of iconv(1) expects of the converter: the locale's code set
// as the default input, and messages that say what was wrong and what to do.
// Run as root and, through tests/support/as-normal-user.sh, as nobody.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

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
