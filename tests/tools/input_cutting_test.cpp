// How the converter cuts its input, into reads and into the parts of -j:
// whatever the cuts, the output, messages and exit status are those of the
// whole text converted at once, from files and pipes, on one thread and on
// several. And a file cut short while it is read fails alike on one thread
// and on several.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace big5conv_test;

namespace {

// The converter reads 64 KiB at a time: text put here stands across the
// first read's end.
constexpr size_t before_read_end = 65400;

// A run of UTF-8 sequences none of which can ever complete a character (lead
// bytes, sequences cut short by the next one's lead byte), across a read's
// end; each sequence is one illegal character.
struct run_case {
    const char *what;
    std::string sequence;
    size_t count;
};

// What an option makes of one illegal sequence.
struct action_case {
    std::vector<std::string> args;
    std::string (*replace)(const std::string &sequence);
    int status = 0;
    std::string err = "";
};

std::string hex_escapes(const std::string &s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    for (unsigned char b : s) r += std::string("IL--") + digits[b >> 4] + digits[b & 0xF];
    return r;
}

// Runs the converter as a shell command line, so that its input can come
// through a pipe.
run_result run_shell(const std::string &command, const std::vector<std::string> &args)
{
    std::vector<std::string> sh{"-c", command, "sh"};
    sh.insert(sh.end(), args.begin(), args.end());
    return run("/bin/sh", sh);
}

// The UTF-8 file stops every copy of the converter, on one thread and on
// several, with the message, after the output `before`.
void expect_stops_alike(const std::string &file, const std::string &message, const std::string &before)
{
    for (const std::string program : {GI_TEST_BIG5CONV, GI_TEST_BIG5CONV_SMALL, GI_TEST_BIG5CONV_SMALL_PARTS}) {
        for (const char *jobs : {"1", "4"}) {
            SCOPED_TRACE(program + " -j " + jobs);
            const run_result r = run(program, {"-j", jobs, "-f", "UTF-8", file});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, message);
            EXPECT_TRUE(r.out == before) << r.out.size() << " bytes against " << before.size();
        }
    }
}

} // namespace

TEST(InputCutting, IllegalRunsAcrossReadsAndParts)
{
    temp_dir tmp;
    const run_case runs[] = {
        {"lead bytes", "\xC3", 200},
        {"three-byte sequences cut short", "\xE4\xB8", 100},
        {"four-byte sequences cut short", "\xF0\x9F\x98", 60},
        // The escapes of a run of 128 KiB fill the output buffer many times.
        {"128 KiB of lead bytes", "\xC3", 131072},
    };
    const action_case actions[] = {
        {{"-c"}, [](const std::string &) { return std::string(); }},
        {{"--illegal=drop"}, [](const std::string &) { return std::string(); }},
        // As in iconv(1), //IGNORE fails the run when it dropped something.
        {{"-t", "BIG5//IGNORE"}, [](const std::string &) { return std::string(); }, 1,
         "big5conv: what could not be converted was dropped (//IGNORE; -c drops it with exit status 0)\n"},
        {{"--illegal=replace"}, [](const std::string &) { return std::string("?"); }},
        {{"--illegal=hex"}, hex_escapes},
    };
    // Twenty copies make a file that -j cuts into parts (1 MiB and more).
    constexpr size_t copies = 20;
    for (const run_case &r : runs) {
        const std::string unit = std::string(before_read_end, 'x') + repeat(r.sequence, r.count) + "B\n";
        const std::string file = (tmp / "text").string();
        write_file(file, repeat(unit, copies));
        for (const action_case &a : actions) {
            SCOPED_TRACE(std::string(r.what) + " " + ::testing::PrintToString(a.args));
            const std::string one =
                std::string(before_read_end, 'x') + repeat(a.replace(r.sequence), r.count) + "B\n";
            const std::string expected = repeat(one, copies);
            std::vector<std::string> args{"-f", "UTF-8"};
            args.insert(args.end(), a.args.begin(), a.args.end());
            const struct {
                const char *how;
                std::string command;
            } ways[] = {
                {"a file, -j 1", "exec " + std::string(GI_TEST_BIG5CONV) + " -j 1 \"$@\" " + file},
                {"a pipe", "cat " + file + " | exec " + GI_TEST_BIG5CONV + " \"$@\""},
                {"a file, -j 4", "exec " + std::string(GI_TEST_BIG5CONV) + " -j 4 \"$@\" " + file},
                {"a file, -j 4 in parts of 64 bytes",
                 "exec " + std::string(GI_TEST_BIG5CONV_SMALL_PARTS) + " -j 4 \"$@\" " + file},
            };
            for (const auto &w : ways) {
                SCOPED_TRACE(w.how);
                const run_result res = run_shell(w.command, args);
                EXPECT_EQ(res.status, a.status) << res.err;
                EXPECT_EQ(res.err, a.err);
                EXPECT_EQ(res.out.size(), expected.size());
                EXPECT_TRUE(res.out == expected);
            }
        }
    }
}

// Without an option for illegal input, the first sequence of such a run is
// reported where it stands, after the output before it, however the input
// was cut.
TEST(InputCutting, IllegalRunFailsAtItsFirstByte)
{
    temp_dir tmp;
    const std::string file = (tmp / "text").string();
    write_file(file, repeat(std::string(before_read_end, 'x') + repeat("\xE4\xB8", 100) + "B\n", 20));
    const std::string message = "big5conv: " + file + ": illegal input at byte offset 65400\n";
    expect_stops_alike(file, message, std::string(before_read_end, 'x'));
}

// A file cut to a little more than half after the converter began to read
// it: one thread fails as several do, with the same message and status,
// after output that is the start of the whole file's; a file named by -o is
// left alone.
TEST(InputCutting, FileCutShortWhileReadOnOneThread)
{
    temp_dir tmp;
    const std::string file = (tmp / "text").string();
    const std::string message = "big5conv: " + file + ": the file became shorter while it was read\n";
    // Big5 text of 1.25 MiB; where the cut falls, a lead byte.
    constexpr size_t size = 5 << 18, cut_at = size / 2 + 1000;
    std::string text = repeat("\xA4\x40" "ab", (cut_at - 1) / 4);
    text += std::string(cut_at - 1 - text.size(), 'a') + "\xA4\xA4";
    text += repeat("\xB0\xEA\n", (size - text.size()) / 3);
    const std::vector<std::string> code_sets{"-f", "BIG5", "-t", "UTF-8"};
    write_file(file, text);
    std::vector<std::string> whole_args = code_sets;
    whole_args.push_back(file);
    const std::string whole = run(GI_TEST_BIG5CONV, whole_args).out;
    for (const char *jobs : {"1", "4"}) {
        for (const bool to_file : {false, true}) {
            SCOPED_TRACE(std::string("-j ") + jobs + (to_file ? ", to a file" : ""));
            write_file(file, text);
            write_file(tmp / "target", "old");
            std::vector<std::string> args = code_sets;
            args.insert(args.end(), {"-j", jobs, file});
            if (to_file) args.insert(args.begin(), {"-o", (tmp / "target").string()});
            const run_result r = run(GI_TEST_BIG5CONV_FAULTS, args, "", {{"BIG5CONV_TEST_INPUT_FAULT", "shrink"}});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, message);
            EXPECT_EQ(read_file(tmp / "target"), "old");
            if (!to_file) {
                EXPECT_LT(r.out.size(), whole.size());
                EXPECT_TRUE(whole.compare(0, r.out.size(), r.out) == 0) << "the output is not the start of the whole";
            }
        }
    }
}

// A character the output lacks stops one thread and several at the same
// place, with the same message and output before it.
TEST(InputCutting, UnmappableStopsEveryWayAlike)
{
    temp_dir tmp;
    const std::string file = (tmp / "text").string();
    const size_t at = 700000;
    std::string text = repeat("\xE4\xB8\xAD" "a", 350000);
    text.insert(at, "\xC3\xA9");
    write_file(file, text);
    const std::string message = "big5conv: " + file + ": U+00E9 at byte offset " + std::to_string(at) +
                                " is not in BIG5 (-c drops it, -t BIG5//TRANSLIT transliterates it, "
                                "--unmappable=replace writes \"?\")\n";
    const std::string before = run(GI_TEST_BIG5CONV, {"-f", "UTF-8"}, text.substr(0, at)).out;
    expect_stops_alike(file, message, before);
}

// Where illegal input stands right in front of a character the output
// lacks, the stop names that character alone, at its own offset, however
// the calls for room cut the text: the illegal input is the illegal
// action's. A small output buffer makes calls stop for room after one that
// stopped inside a character.
TEST(InputCutting, UnmappableAfterIllegalInputIsNamedAlone)
{
    const struct {
        const char *what;
        std::string text;
        std::string named;
    } cases[] = {
        {"after a cut three-byte sequence", "\xC3\xFF\xE6\x96\xF0\x9F\x98\xC3\xE6\x96\xC3\xB8",
         "U+00F8 at byte offset 10"},
        {"after a lone FF", "\xE4\xB8\xAD\xB8\xB8" "a\xE6\x96\xE6\x96\xC3\xC3\xC3\xFF\xC3\xB8",
         "U+00F8 at byte offset 14"},
        {"after cut sequences of three and four bytes",
         "\xE6\x96\xFF\xC3\xF0\x9F\x98\xC3\xF0\x9F\x98\xE6\x96\xE6\x96\xC3\x83", "U+00C3 at byte offset 15"},
    };
    const std::vector<std::string> args{"-f", "UTF-8", "-t", "BIG5", "--illegal=hex"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const run_result whole = run(GI_TEST_BIG5CONV, args, c.text);
        EXPECT_EQ(whole.status, 1);
        EXPECT_EQ(whole.err, "big5conv: standard input: " + c.named +
                                 " is not in BIG5 (-c drops it, -t BIG5//TRANSLIT transliterates it, "
                                 "--unmappable=replace writes \"?\")\n");
        for (const std::string program : {GI_TEST_BIG5CONV_SMALL, GI_TEST_BIG5CONV_SMALL_OUTPUT}) {
            SCOPED_TRACE(program);
            const run_result r = run(program, args, c.text);
            EXPECT_EQ(r.status, whole.status);
            EXPECT_EQ(r.err, whole.err);
            EXPECT_TRUE(r.out == whole.out) << r.out.size() << " bytes against " << whole.out.size();
        }
    }
}
