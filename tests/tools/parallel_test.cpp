// -j: a large UCS-4LE, UTF-8 or Big5 file converted on several threads gives
// what one thread gives, byte for byte: the output, the summary, and on a
// failure the same message, status and output before it.

#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/big5conv_process.h"

using namespace big5conv_test;

namespace {

// The converter cuts a file into parts of at least this size; files of the
// sizes here it cuts at multiples of it, and the tests put characters at and
// beside the cuts.
constexpr size_t cut = size_t(1) << 18;

// chars characters of Traditional Chinese text with a bit of everything:
// hanzi (a few of the range are not in Big5), ASCII, punctuation, characters
// Big5 lacks, byte-order marks, NULs and, if asked, illegal characters.
std::string mixed_text(size_t chars, bool illegal, unsigned seed)
{
    static const char32_t others[] = {0xE9, 0x20AC, 0xFF5E, 0x2027, 0x1F600, 0xFEFF, 0, 0x3001, 0x3002, '\n'};
    static const char32_t bad[] = {0xD800, 0xDFFF, 0xFFFF, 0x80000000};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(chars * 4);
    for (size_t i = 0; i < chars; ++i) {
        const unsigned x = rng() % 100;
        char32_t cp;
        if (x < 60)
            cp = 0x4E00 + rng() % 0x51A6;
        else if (x < 85)
            cp = 0x20 + rng() % 0x5F;
        else if (x < 97 || !illegal)
            cp = others[rng() % std::size(others)];
        else
            cp = bad[rng() % std::size(bad)];
        s += ucs4({cp});
    }
    return s;
}

// What -j N writes, less the note that says the file was converted on
// several threads; `parallel` tells whether that note was there.
struct parallel_run {
    run_result r;
    bool parallel = false;
};

parallel_run convert_jobs(const std::string &jobs, std::vector<std::string> args,
                          const std::string &program = GI_TEST_BIG5CONV)
{
    // Characters Big5 lacks are written as "?" here, not a stop.
    args.insert(args.begin(), {"-j", jobs, "--verbose", "--unmappable=replace"});
    parallel_run p{run(program, args), false};
    std::string err;
    size_t start = 0;
    while (start < p.r.err.size()) {
        const size_t end = p.r.err.find('\n', start) + 1;
        const std::string line = p.r.err.substr(start, end - start);
        if (line.find(": converted in ") != std::string::npos && line.find(" threads\n") != std::string::npos)
            p.parallel = true;
        else
            err += line;
        start = end;
    }
    p.r.err = err;
    return p;
}

void expect_same_run(const run_result &one, const run_result &many)
{
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.out.size(), one.out.size());
    EXPECT_TRUE(many.out == one.out) << "outputs of " << one.out.size() << " bytes differ";
}

// The copy of the converter that cuts files into parts of this many bytes.
constexpr size_t small_part = 64;

// Text of an input code set as pieces: characters of it that convert,
// sequences that are illegal in it, and pieces that make finding a cut
// hard where they stand.
struct code_set_text {
    const char *name;
    std::vector<std::string> clean;
    std::vector<std::string> illegal;
    std::vector<std::string> hard = {};
};

// UTF-8: every length of character, a byte-order mark, characters Big5
// lacks; sequences cut short (E4 B8, F0 9F 98), stray continuation bytes,
// overlong forms, a surrogate, a value above U+10FFFF, bytes that never
// begin a character.
const code_set_text utf8_text{
    "UTF-8",
    {"a", " ", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xE3\x80\x81", "\xF0\x9F\x98\x80",
     "\xEF\xBB\xBF"},
    {"\xE4\xB8", "\x80", "\xBF\xBF", "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
     "\xF0\x9F\x98", "\xFE"},
};

// Big5: ASCII, characters with trail bytes 40-7E and A1-FE, punctuation;
// a lead byte before an ASCII byte, before 80 and before FF, bytes that are
// no lead byte, codes without a character; runs of A1-FE bytes longer than
// a cut looks back (in the copy with small parts), of even length and of odd
// length (the last lead byte takes a trail byte 40-7E).
const code_set_text big5_text{
    "BIG5",
    {"a", " ", "\n", "\xA4\x40", "\xA4\xA4", "\xA4\xE5", "\xB0\xEA", "\xA1\x41", "\xC4\x7E"},
    {"\xA4", "\xA4\x80", "\xA4\xFF", "\x80", "\xA0", "\xFF", "\xA3\xC0", "\xF9\xFE"},
    {repeat("\xA4\xA4\xB0\xEA", 10), repeat("\xB0\xEA", 20) + "\xA4\x40"},
};

// CP950: as Big5, with lead bytes 81-A0 (user-defined characters), which
// are no trail bytes, so that a lead byte before one is an illegal pair;
// bytes 80 and FF alone; runs of 81-FE bytes longer than a cut looks back.
const code_set_text cp950_text{
    "CP950",
    {"a", "\n", "\xA3\xE1", "\xA4\x40", "\x81\x40", "\x8E\xFE", "\xF9\xFE", "\xC8\x7E"},
    {"\xA4\x0A", "\xA4\x81", "\xA4\xA0", "\x81\xFF", "\x80", "\xFF", "\xA3\xC0", "\xFE\x30"},
    {repeat("\x81\xA1\x95\xEA", 10), repeat("\xFA\xA1", 20) + "\x90\x40"},
};

// BIG5-HKSCS: lead bytes from 87, codes for a letter and a mark (8862),
// beyond the BMP (8745), with an ASCII trail byte (C85C); a lead byte
// before an ASCII byte it forms nothing with, before 80-FF, bytes that are
// no lead byte; runs of 87-FE bytes longer than a cut looks back.
const code_set_text hkscs_text{
    "BIG5-HKSCS",
    {"a", "\n", "\x88\x62", "\x88\x66", "\x87\x45", "\x87\x40", "\xA4\x40", "\xC8\x5C"},
    {"\x87\x0A", "\x87\xE0", "\xA4\x80", "\x80", "\xFF", "\x86\x40", "\xA3\xE1"},
    {repeat("\x88\x62\xA4\xA4\x87\xA1", 10), repeat("\xFA\xA1", 20) + "\x90\x40"},
};

// UTF-8 to be written in BIG5-HKSCS: letters with and without the mark that
// makes one code of them, marks alone, four-byte characters; runs of
// letters longer than a cut looks back.
const code_set_text utf8_hkscs_text{
    "UTF-8",
    {"a", "\n", "\xC3\x8A", "\xC3\x8A\xCC\x84", "\xC3\xAA\xCC\x8C", "\xCC\x84", "\xF0\xA7\x89\xA7", "\xE4\xB8\xAD"},
    {"\xE4\xB8", "\x80", "\xC0\xAF"},
    {repeat("\xC3\x8A", 40) + "\xCC\x84"},
};

// The same in UCS-4LE, where any place between characters is a cut.
const code_set_text ucs4_hkscs_text{
    "UCS-4LE",
    {ucs4({'a'}), ucs4({0xCA}), ucs4({0xCA, 0x304}), ucs4({0xEA, 0x30C}), ucs4({0x304}), ucs4({0x27267})},
    {ucs4({0xD800})},
    {ucs4({0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x30C})},
};

// Pieces drawn at random (fixed seed) up to at least `bytes`: one in 64
// hard, one in `illegal_one_in` illegal (none for 0).
std::string draw(const code_set_text &t, size_t bytes, unsigned illegal_one_in, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < bytes) {
        const auto &from = !t.hard.empty() && rng() % 64 == 0                ? t.hard
                           : illegal_one_in != 0 && rng() % illegal_one_in == 0 ? t.illegal
                                                                                : t.clean;
        s += from[rng() % from.size()];
    }
    return s;
}

} // namespace

TEST(Parallel, WritesWhatOneThreadWrites)
{
    temp_dir tmp;
    const std::string file = (tmp / "text.ucs4").string();
    write_file(file, mixed_text(3 * cut + 1234, true, 1));
    const std::map<std::string, std::string> translit{{"GI_HOST_MODULE_DIR", GI_TEST_TRANSLIT_MODULE_DIR}};
    const std::vector<std::vector<std::string>> flag_sets = {
        {"--illegal=hex", "--unmappable=hex"},
        {"-c"},
        {"--illegal=replace"},
        {"--illegal=drop", "--unmappable=translit"},
        {"--illegal=hex", "--unmappable=drop"},
    };
    for (const auto &flags : flag_sets) {
        SCOPED_TRACE(::testing::PrintToString(flags));
        std::vector<std::string> args = flags;
        args.insert(args.begin(), {"-f", "UCS-4LE", "--unmappable=replace"});
        args.push_back(file);
        const parallel_run one = convert_jobs("1", args);
        ASSERT_EQ(one.r.status, 0) << one.r.err;
        EXPECT_FALSE(one.parallel);
        for (const char *jobs : {"4", "0"}) {
            SCOPED_TRACE(jobs);
            const parallel_run many = convert_jobs(jobs, args);
            // -j 0 gives a file of this size one thread.
            EXPECT_EQ(many.parallel, std::string(jobs) == "4") << many.r.err;
            expect_same_run(one.r, many.r);
        }
    }
    // Transliterated through a module that has the transliteration module.
    const std::vector<std::string> args{"-f", "UCS-4LE", "--unmappable=replace", "-j", "4", "--illegal=drop", "--unmappable=translit", file};
    const run_result one = run(GI_TEST_BIG5CONV, {"-f", "UCS-4LE", "--unmappable=replace", "--illegal=drop", "--unmappable=translit", file}, "", translit);
    const run_result many = run(GI_TEST_BIG5CONV, args, "", translit);
    EXPECT_EQ(one.status, 0) << one.err;
    expect_same_run(one, many);
    const std::map<std::string, std::string> no_translit{{"GI_HOST_MODULE_DIR", GI_TEST_NO_TRANSLIT_MODULE_DIR}};
    EXPECT_FALSE(many.out == run(GI_TEST_BIG5CONV, args, "", no_translit).out)
        << "the transliteration module made no difference";
}

// -j 0 takes as many threads as the size of each file keeps busy: one for a
// few MiB, several for more, and the output is the same.
TEST(Parallel, AutomaticThreadsFollowTheFileSize)
{
    temp_dir tmp;
    const std::string part = mixed_text(cut, false, 5);
    write_file(tmp / "small", repeat(part, 5));
    write_file(tmp / "large", repeat(part, 24));
    for (const char *name : {"small", "large"}) {
        SCOPED_TRACE(name);
        const std::string file = (tmp / name).string();
        const parallel_run one = convert_jobs("1", {"-f", "UCS-4LE", "--unmappable=replace", file});
        const parallel_run automatic = convert_jobs("0", {"-f", "UCS-4LE", "--unmappable=replace", file});
        EXPECT_EQ(automatic.parallel, std::string(name) == "large") << automatic.r.err;
        expect_same_run(one.r, automatic.r);
    }
}

// The first failure by position is reported, with what comes before it,
// wherever it stands: at the start, at and beside the cuts, at the end.
TEST(Parallel, FailsAsOneThreadFails)
{
    temp_dir tmp;
    const std::string good = mixed_text(5 * cut / 4 + 17, false, 2);
    struct failure_case {
        const char *what;
        std::vector<size_t> illegal_at;  // byte offsets of illegal characters
        std::string tail;                // bytes after the last whole character
    };
    const failure_case cases[] = {
        {"at the start", {0}, ""},
        {"just before a cut", {cut - 4}, ""},
        {"at a cut", {cut}, ""},
        {"just after a cut", {cut + 4}, ""},
        {"two, the later one in an earlier part", {3 * cut + 8, 2 * cut - 4}, ""},
        {"the last character", {good.size() - 4}, ""},
        {"an incomplete character at the end", {}, "\x41\x00"},
        {"an illegal character before an incomplete one", {4 * cut + 40}, "\x41"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        for (size_t at : c.illegal_at) text.replace(at, 4, ucs4({0xD800}));
        text += c.tail;
        const std::string file = (tmp / "text.ucs4").string();
        write_file(file, text);
        const parallel_run one = convert_jobs("1", {"-f", "UCS-4LE", "--unmappable=replace", file});
        const parallel_run many = convert_jobs("4", {"-f", "UCS-4LE", "--unmappable=replace", file});
        EXPECT_EQ(one.r.status, 1);
        EXPECT_NE(one.r.err.find("at byte offset"), std::string::npos) << one.r.err;
        expect_same_run(one.r, many.r);

        // With -o the target is left alone, and no temporary file stays.
        write_file(tmp / "target", "old");
        const parallel_run into_file = convert_jobs("4", {"-f", "UCS-4LE", "--unmappable=replace", "-o", (tmp / "target").string(), file});
        EXPECT_EQ(into_file.r.status, 1);
        EXPECT_EQ(into_file.r.err, one.r.err);
        EXPECT_EQ(read_file(tmp / "target"), "old");
        EXPECT_EQ(tmp.names_except({"text.ucs4", "target"}), std::vector<std::string>{});
    }
}

// Where several threads would not give the same output, or there is little
// to share, one thread converts, and the output is still right.
TEST(Parallel, OneThreadWhereSplittingCouldChangeTheOutput)
{
    temp_dir tmp;
    // Escapes of 24 bytes that the cuts of the file would split.
    std::string escapes;
    while (escapes.size() < 5 * cut) escapes += ucs4({'I', 'L', '-', '-', '4', '1'});
    write_file(tmp / "escapes", escapes);
    write_file(tmp / "small", mixed_text(1000, false, 3));
    write_file(tmp / "utf16", repeat(std::string("a\0", 2), 5 * cut));
    write_file(tmp / "x", repeat(ucs4({'x'}), 2 * cut));
    const std::string small = run(GI_TEST_BIG5CONV, {"-f", "UCS-4LE", "--unmappable=replace", (tmp / "small").string()}).out;
    struct sequential_case {
        const char *what;
        std::vector<std::string> args;
        std::string out;
        std::map<std::string, std::string> env;
    };
    const sequential_case cases[] = {
        {"hex restoration", {"-f", "UCS-4LE", "--unmappable=replace", "--restore-hex", (tmp / "escapes").string()}, std::string(escapes.size() / 24, 'A'), {}},
        {"input the C library decodes", {"-f", "UTF-16LE", (tmp / "utf16").string()}, std::string(5 * cut, 'a'), {}},
        {"a small file", {"-f", "UCS-4LE", "--unmappable=replace", (tmp / "small").string()}, small, {}},
        // A module that writes at the end of each text: one end, one mark.
        {"another target", {"-f", "UCS-4LE", "--unmappable=replace", "-t", "MARKER", (tmp / "x").string()}, std::string(2 * cut, 'x') + "|",
         {{"GI_HOST_MODULE_DIR", GI_TEST_MARKER_DIR}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-j", "4", "--verbose"});
        const run_result r = run(GI_TEST_BIG5CONV, args, "", c.env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find(" threads\n"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out == c.out) << r.out.substr(0, 40);
    }
}

// Standard input that is a regular file is converted from where an earlier
// command left it, as reading it would: for UTF-8 and Big5 inside a
// character too, which then starts the text as illegal input.
TEST(Parallel, StandardInputFromItsOffset)
{
    struct offset_case {
        const char *from;
        std::string text;
        const char *skip;
        std::string program;
    };
    const offset_case cases[] = {
        {"UCS-4LE", mixed_text(cut + 100, true, 4), "400", GI_TEST_BIG5CONV},
        {"UTF-8", "\xE4\xB8\xAD" + draw(utf8_text, 30000, 8, 15), "1", GI_TEST_BIG5CONV_SMALL_PARTS},
        // Inside a run of A1-FE bytes: from there on the run is read in
        // other pairs.
        {"BIG5", repeat("\xB0\xEA", 50) + draw(big5_text, 30000, 8, 12), "41", GI_TEST_BIG5CONV_SMALL_PARTS},
    };
    for (const auto &c : cases) {
        const std::string skip_then_convert =
            std::string("dd bs=") + c.skip + " count=1 of=/dev/null 2>/dev/null; exec \"$0\" \"$@\"";
        const std::string to = std::string(c.from) == "BIG5" ? "UTF-8" : "BIG5";
        for (const char *jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.from) + " -j " + jobs);
            const run_result r = run("/bin/sh", {"-c", skip_then_convert, c.program, "-j", jobs, "--verbose", "-c",
                                                 "-f", c.from, "-t", to},
                                     c.text);
            const run_result whole =
                run(c.program, {"-c", "-f", c.from, "-t", to}, c.text.substr(std::stoul(c.skip)));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.out == whole.out) << r.out.size() << " bytes against " << whole.out.size();
            EXPECT_EQ(r.err.find(" threads\n") != std::string::npos, std::string(jobs) == "4") << r.err;
        }
    }
}

// A file cut short while the threads read it through its mapping: the
// converter does not die of SIGBUS but fails as for a file that became
// shorter, after the output before the cut; a file named by -o is left
// alone. A SIGBUS that is not a page of the file still ends the process as
// SIGBUS does, and the named temporary file goes with it.
TEST(Parallel, InputCutShortWhileMapped)
{
    temp_dir tmp;
    const std::string file = (tmp / "text.ucs4").string();
    const std::string message = "big5conv: " + file + ": the file became shorter while it was read\n";
    struct fault_case {
        const char *what;
        const char *fault;
        bool to_file;
        int status;
        const char *from = "UCS-4LE";
    };
    const fault_case cases[] = {
        {"cut short, to standard output", "shrink", false, 1},
        {"cut short, to a file", "shrink", true, 1},
        {"another SIGBUS", "signal", true, 128 + SIGBUS},
        // Cut after a lead byte: the zeros that follow it in the last page
        // make no illegal input of it.
        {"Big5 cut short after a lead byte", "shrink", false, 1, "BIG5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool big5 = std::string(c.from) == "BIG5";
        std::string text;
        if (big5) {
            // The fault leaves a little more than half of the file.
            const size_t size = 5 * cut, lead_at = size / 2 + 1000 - 1;
            text = draw(big5_text, lead_at - 2 * small_part, 0, 17);
            text += std::string(lead_at - text.size(), 'a') + "\xA4\xA4";
            text += draw(big5_text, size - text.size() - 2 * small_part, 0, 18);
            text += std::string(size - text.size(), 'a');
        } else {
            text = mixed_text(5 * cut, false, 6);
        }
        write_file(file, text);
        const std::vector<std::string> code_sets{"-f", c.from, "-t", big5 ? "UTF-8" : "BIG5", "--unmappable=replace",
                                                 "-s"};
        std::vector<std::string> whole_args = code_sets;
        whole_args.push_back(file);
        const std::string whole = run(GI_TEST_BIG5CONV, whole_args).out;
        write_file(tmp / "target", "old");
        std::vector<std::string> args = code_sets;
        args.insert(args.end(), {"-j", "4", file});
        if (c.to_file) args.insert(args.begin(), {"-o", (tmp / "target").string()});
        std::map<std::string, std::string> env{{"BIG5CONV_TEST_INPUT_FAULT", c.fault}};
        // Under a sanitizer, the converter's handlers are the ones asked
        // about, not the sanitizer's report of a SIGBUS.
        for (const char *sanitizer : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const char *now = std::getenv(sanitizer);
            env[sanitizer] = std::string(now != nullptr ? now : "") + ":handle_sigbus=0";
        }
        const run_result r = run(GI_TEST_BIG5CONV_FAULTS, args, "", env);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 1) {
            EXPECT_EQ(r.err, message);
        }
        if (!c.to_file) {
            EXPECT_LT(r.out.size(), whole.size());
            EXPECT_GT(r.out.size(), whole.size() / 4);
            EXPECT_TRUE(whole.compare(0, r.out.size(), r.out) == 0) << "the output is not the start of the whole";
        }
        EXPECT_EQ(read_file(tmp / "target"), "old");
        EXPECT_EQ(tmp.names_except({"text.ucs4", "target"}), std::vector<std::string>{});
    }
}

// Every pair the modules offer, every way of handling bad input: a file cut
// into many small parts converts as one thread converts it, with characters
// of every length, illegal sequences and hard places at and across the cuts.
TEST(ParallelCuts, EachInputCodeSetWritesWhatOneThreadWrites)
{
    temp_dir tmp;
    struct input_case {
        const char *from;
        std::vector<const char *> to;
        std::string clean;
        std::string dirty;
    };
    const input_case inputs[] = {
        {"UCS-4LE", {"BIG5"}, mixed_text(6000, false, 7), mixed_text(6000, true, 8)},
        {"UTF-8", {"BIG5"}, draw(utf8_text, 30000, 0, 9), draw(utf8_text, 30000, 8, 10)},
        {"BIG5", {"UTF-8", "UCS-4LE"}, draw(big5_text, 30000, 0, 11), draw(big5_text, 30000, 8, 12)},
        {"CP950", {"UTF-8", "UCS-4LE"}, draw(cp950_text, 30000, 0, 21), draw(cp950_text, 30000, 8, 22)},
        {"UTF-8", {"CP950"}, draw(utf8_text, 30000, 0, 9), draw(utf8_text, 30000, 8, 10)},
        {"BIG5-HKSCS", {"UTF-8", "UCS-4LE"}, draw(hkscs_text, 30000, 0, 23), draw(hkscs_text, 30000, 8, 24)},
        {"UTF-8", {"BIG5-HKSCS"}, draw(utf8_hkscs_text, 30000, 0, 25), draw(utf8_hkscs_text, 30000, 8, 26)},
        {"UCS-4LE", {"BIG5-HKSCS"}, draw(ucs4_hkscs_text, 30000, 0, 27), draw(ucs4_hkscs_text, 30000, 8, 28)},
    };
    struct flags_case {
        std::vector<std::string> flags;
        bool dirty;       // on the text with illegal input
        bool translit;    // the output with //TRANSLIT
    };
    const flags_case flag_sets[] = {
        {{}, false, false},
        {{"-c"}, true, false},
        {{"--illegal=replace"}, true, false},
        {{"--illegal=hex", "--unmappable=hex"}, true, false},
        {{"--illegal=drop", "--unmappable=drop"}, true, true},
    };
    for (const auto &in : inputs) {
        write_file(tmp / "clean", in.clean);
        write_file(tmp / "dirty", in.dirty);
        for (const char *to : in.to) {
            for (const auto &f : flag_sets) {
                std::vector<std::string> args = f.flags;
                const std::string target = std::string(to) + (f.translit && std::string(to) == "BIG5" ? "//TRANSLIT" : "");
                args.insert(args.end(), {"-f", in.from, "-t", target, (tmp / (f.dirty ? "dirty" : "clean")).string()});
                SCOPED_TRACE(::testing::PrintToString(args));
                const parallel_run one = convert_jobs("1", args, GI_TEST_BIG5CONV_SMALL_PARTS);
                ASSERT_EQ(one.r.status, 0) << one.r.err;
                for (const char *jobs : {"4", "0"}) {
                    SCOPED_TRACE(jobs);
                    const parallel_run many = convert_jobs(jobs, args, GI_TEST_BIG5CONV_SMALL_PARTS);
                    EXPECT_TRUE(many.parallel) << many.r.err;
                    expect_same_run(one.r, many.r);
                }
            }
        }
    }
}

// An illegal sequence or a character cut by the end of the file, at and
// beside a cut, after text that ends in any way: the same message, status
// and output before it as on one thread.
TEST(ParallelCuts, FailsAsOneThreadFails)
{
    temp_dir tmp;
    const std::string file = (tmp / "text").string();
    const size_t at = 5 * small_part;
    struct failure_case {
        const code_set_text &text;
        const char *to;
        size_t step;  // between the offsets tried
    };
    const code_set_text ucs4_text{
        "UCS-4LE", {ucs4({'a'}), ucs4({0x4E2D}), ucs4({0xE9})}, {ucs4({0xD800}), ucs4({0x80000000})}};
    const failure_case cases[] = {
        {utf8_text, "BIG5", 1}, {big5_text, "UTF-8", 1}, {cp950_text, "UTF-8", 1}, {ucs4_text, "BIG5", 4}};
    for (const auto &c : cases) {
        for (const std::string &bad : c.text.illegal) {
            // Across the cut, and once at the end of the file.
            for (size_t offset = at - 4 * c.step; offset <= at + 2 * c.step; offset += c.step) {
                // Clean text up to the offset, ending in one clean piece
                // or another, then the bad sequence, then more clean text,
                // or nothing: a sequence cut short at the end of the file
                // is an incomplete character.
                const std::string &last = c.text.clean[offset / c.step % c.text.clean.size()];
                std::string text = draw(c.text, offset - 2 * small_part, 0, static_cast<unsigned>(offset));
                while (text.size() < offset - last.size()) text += c.text.clean[0];
                text += last;
                ASSERT_EQ(text.size(), offset);
                for (const std::string &after : {draw(c.text, 8 * small_part, 0, 1), std::string()}) {
                    if (after.empty() && offset != at) continue;
                    SCOPED_TRACE(std::string(c.text.name) + " at " + std::to_string(offset) + ", " +
                                 std::to_string(bad.size()) + " bytes" + (after.empty() ? ", at the end" : ""));
                    write_file(file, text + bad + after);
                    const std::vector<std::string> args{"-f", c.text.name, "-t", c.to, file};
                    const parallel_run one = convert_jobs("1", args, GI_TEST_BIG5CONV_SMALL_PARTS);
                    const parallel_run many = convert_jobs("4", args, GI_TEST_BIG5CONV_SMALL_PARTS);
                    EXPECT_EQ(one.r.status, 1) << one.r.err;
                    EXPECT_NE(one.r.err.find("at byte offset"), std::string::npos) << one.r.err;
                    expect_same_run(one.r, many.r);
                }
            }
        }
    }
}

// Big5 that has no byte below A1 for longer than a cut looks back: the parts
// around it are merged, and a file that has nowhere to cut is converted on
// one thread; the output is the same either way.
TEST(ParallelCuts, Big5WithFewPlacesToCut)
{
    temp_dir tmp;
    const std::string pairs = repeat("\xA4\xA4\xB0\xEA", 8 * small_part);
    struct few_case {
        const char *what;
        std::string text;
        bool parallel;
    };
    const few_case cases[] = {
        {"a long run of A1-FE bytes amid text", draw(big5_text, 20 * small_part, 0, 13) + pairs.substr(0, 2 * small_part) +
                                                    draw(big5_text, 20 * small_part, 0, 14), true},
        {"an odd number of A1-FE bytes", "a\xA4" + pairs + "a", false},
        {"nothing but pairs", pairs, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(tmp / "text", c.text);
        for (const char *to : {"UTF-8", "UCS-4LE"}) {
            const std::vector<std::string> args{"-c", "-f", "BIG5", "-t", to, (tmp / "text").string()};
            const parallel_run one = convert_jobs("1", args, GI_TEST_BIG5CONV_SMALL_PARTS);
            const parallel_run many = convert_jobs("4", args, GI_TEST_BIG5CONV_SMALL_PARTS);
            EXPECT_EQ(one.r.status, 0) << one.r.err;
            EXPECT_EQ(many.parallel, c.parallel) << many.r.err;
            expect_same_run(one.r, many.r);
        }
    }
}
