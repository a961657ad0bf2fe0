// The manual pages: big5conv.1 names exactly the options that --help names,
// gi_host.3 names every function of the host API, and both format without a
// warning.

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace big5conv_test;

namespace {

const fs::path man_dir = fs::path(GI_TEST_SOURCE_DIR) / "man";

// The option names ("-f", "--from-code") in text such as "-f, --from-code=NAME".
std::set<std::string> option_names(const std::string &text)
{
    static const std::regex option("(^|[\\s,\\[])(--?[A-Za-z][-A-Za-z]*)");
    std::set<std::string> names;
    for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i) names.insert((*i)[2]);
    return names;
}

// The lines of the section of a page that begins with ".SH name".
std::vector<std::string> section(const std::string &page, const std::string &name)
{
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + name;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// Roff without its font changes and with its escaped hyphens plain.
std::string plain(std::string line)
{
    line = std::regex_replace(line, std::regex("\\\\f[BIRP]"), "");
    return std::regex_replace(line, std::regex("\\\\-"), "-");
}

} // namespace

TEST(ManPages, HelpAndManPageNameTheSameOptions)
{
    // The options of --help: the start of each line that starts with one,
    // up to the gap before its description.
    const run_result help = run(GI_TEST_BIG5CONV, {"--help"});
    ASSERT_EQ(help.status, 0);
    std::set<std::string> from_help;
    std::istringstream lines(help.out);
    static const std::regex option_line("^\\s+(-[^\\s,]*(, \\S+)?)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, option_line)) from_help.merge(option_names(m[1]));
    }
    // The options of the page: the tags of OPTIONS, each the line after .TP.
    const std::vector<std::string> options = section(read_file(man_dir / "big5conv.1"), "OPTIONS");
    std::set<std::string> from_page;
    for (size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == ".TP") from_page.merge(option_names(plain(options[i + 1])));

    EXPECT_GE(from_help.size(), 15u);
    EXPECT_EQ(from_help, from_page);
}

TEST(ManPages, HostPageNamesEveryFunction)
{
    const std::string header = read_file(fs::path(GI_TEST_SOURCE_DIR) / "host" / "gi_host.h");
    std::set<std::string> functions;
    static const std::regex declaration("GI_HOST_API [^;(]*\\b(gi_host_[a-z_]+)\\(");
    for (std::sregex_iterator i(header.begin(), header.end(), declaration), end; i != end; ++i)
        functions.insert((*i)[1]);
    EXPECT_GE(functions.size(), 10u);

    const std::string page = read_file(man_dir / "gi_host.3");
    std::string name_section;
    for (const std::string &line : section(page, "NAME")) name_section += line + " ";
    std::string synopsis;
    for (const std::string &line : section(page, "SYNOPSIS")) synopsis += line + "\n";
    for (const std::string &f : functions) {
        EXPECT_NE(name_section.find(f), std::string::npos) << f << " is not in NAME";
        EXPECT_NE(synopsis.find(f + "("), std::string::npos) << f << " is not in SYNOPSIS";
        EXPECT_NE(page.find(".BR " + f + " ()"), std::string::npos) << f << " is not described";
    }
}

TEST(ManPages, FormatWithoutWarnings)
{
    const std::string groff = GI_TEST_GROFF;
    if (groff.empty()) GTEST_SKIP() << "no groff";
    for (const char *page : {"big5conv.1", "gi_host.3"}) {
        SCOPED_TRACE(page);
        const run_result r = run(groff, {"-man", "-t", "-ww", "-z", (man_dir / page).string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
    }
}
