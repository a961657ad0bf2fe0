// big5conv: converts text to and from Big5 through the conversion modules,
// in the manner of the iconv command.

#include <fcntl.h>
#include <getopt.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"
#include "host/gi_host.h"
#include "tools/chained_output.h"
#include "tools/char_boundary.h"
#include "tools/failure.h"
#include "tools/identify.h"
#include "tools/output.h"
#include "tools/output_file.h"
#include "tools/parallel.h"
#include "tools/progress.h"
#include "tools/text_converter.h"

#ifndef BIG5CONV_VERSION
#define BIG5CONV_VERSION "unknown"
#endif

namespace big5conv {
namespace {

constexpr const char *program = "big5conv";
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr const char *stdin_name = "standard input";

const char usage_line[] = "Usage: big5conv [-c] [-s] [-f FROM] [-t TO[//TRANSLIT][//IGNORE]] [-o FILE] "
                          "[--illegal=ACTION] [--unmappable=ACTION] [--restore-hex[=WHICH]] [-j N] [-q] "
                          "[--verbose] [FILE...]\n";

enum class unmappable_action { fail, replace, drop, hex, translit };

struct options {
    std::string from;             // as given, in upper case, without suffixes; empty: the locale's
    std::string to = "BIG5";
    std::optional<std::string> output;
    std::vector<std::string> inputs;
    illegal_action illegal = illegal_action::fail;
    unmappable_action unmappable = unmappable_action::fail;
    // What was dropped makes the run fail, as //IGNORE does in iconv(1)
    // (-c drops it silently).
    bool dropping_fails = false;
    // ILSEQ_FROM_HEX and NONID_FROM_HEX, as --restore-hex chose them.
    unsigned restore_hex = 0;
    bool list = false;
    bool identify = false;
    bool verbose = false;
    bool quiet = false;
    bool silent = false;
    unsigned jobs = 1;  // 0: one per processor
};

// Illegal input escaped and escapes restored in one run: the converter
// writes the escapes into the text the module reads, which restores them, so
// that the illegal bytes pass through unchanged.
bool passes_illegal_input(const options &o)
{
    return o.illegal == illegal_action::hex && (o.restore_hex & ILSEQ_FROM_HEX) != 0;
}

// The module's behaviour flags for the chosen actions.
int module_flags(const options &o)
{
    unsigned flags = o.restore_hex;
    switch (o.illegal) {
    case illegal_action::fail: break;
    case illegal_action::drop: flags |= o.dropping_fails ? 0 : ILSEQ_DROP; break; // else at the first, noted
    case illegal_action::replace: flags |= STR_REPLACE_BAD; break;
    case illegal_action::hex: flags |= passes_illegal_input(o) ? 0 : ILSEQ_TO_HEX; break;
    }
    switch (o.unmappable) {
    case unmappable_action::fail: flags |= NONID_DROP; break; // counted, and the converter stops there
    case unmappable_action::replace: break;
    case unmappable_action::drop: flags |= NONID_DROP; break;
    case unmappable_action::hex: flags |= NONID_TO_HEX; break;
    case unmappable_action::translit: flags |= NONID_TRANSLIT; break;
    }
    return static_cast<int>(flags);
}

struct usage_error {
    std::string message;
};

void print_help()
{
    std::printf("%s", usage_line);
    std::printf(R"(Convert text between code sets through the conversion modules: UCS-4LE or
UTF-8 to Big5, Big5 to UTF-8 or UCS-4LE, or any conversion a module offers.

  -f, --from-code=NAME    code set of the input (default: the locale's, UTF-8
                          in the C locale): BIG5, UTF-8, UCS-4LE or any
                          source that -l lists; other
                          code sets that the C library's iconv reads (UTF-16,
                          UTF-32BE ...) it decodes into UCS-4LE first
  -t, --to-code=NAME      code set of the output (default BIG5): BIG5,
                          UTF-8, UCS-4LE or any target that -l lists for the
                          input; from BIG5, CP950, BIG5-HKSCS, UTF-8 or
                          UCS-4LE also any code set the C library's iconv
                          writes (chained through UCS-4LE);
                          NAME//TRANSLIT is --unmappable=translit,
                          NAME//IGNORE is -c but fails the run when it
                          dropped anything, NAME//TRANSLIT//IGNORE
                          transliterates and drops illegal input
  -l, --list              list the conversions available and the other names
                          of their code sets, and exit
      --identify          for each FILE, print FILE, a tab and the code sets
                          that read it without an illegal sequence (UTF-8,
                          BIG5, CP950, BIG5-HKSCS); --verbose adds where each
                          other one fails
  -o, --output=FILE       write to FILE instead of standard output; a regular
                          FILE is written only when the whole run succeeds,
                          and may be one of the inputs; a device or FIFO is
                          written as the text comes
  -c                      drop what cannot be converted (the same as
                          --illegal=drop --unmappable=drop)
      --illegal=ACTION    input that is not valid in its code set:
                          fail (default: stop with an error), drop,
                          replace (with "?"), hex (write IL--XX per byte)
      --unmappable=ACTION characters the output code set lacks:
                          fail (default: stop with an error that names it),
                          replace ("?"), drop, hex (NI--XX per byte),
                          translit (transliterate where possible, else "?")
      --restore-hex[=WHICH]
                          write the byte that an escape of the input names
                          in its place, unconverted: WHICH is illegal
                          (IL--XX), unmappable (NI--XX) or both (default)
  -j, --jobs=N            convert a large file on N threads (default 1; 0: as
                          many as the file's size keeps busy, at most one per
                          processor)
  -q, --quiet             show no progress
  -s, --silent            print no warnings and show no progress (errors are
                          still printed)
      --verbose           print what was converted on standard error
  -?, --help              show this help and exit
      --usage             show the usage line and exit
  -V, --version           show the version and exit

With no FILE, or where FILE is -, standard input is read. Each FILE is a text
of its own; a FILE that cannot be opened is reported and the others are
converted, and the run fails. Later options override earlier ones, and the
suffixes of -t count as options where -t stands. Code-set names are not case
sensitive, and -l shows their other names (UTF8, UTF-32LE, BIG-5 ...). The
modules are looked up in %s
(the environment variable %s names another directory).

-j takes effect for regular files of at least 1 MiB converted by a module
between UCS-4LE, UTF-8, BIG5, CP950 and BIG5-HKSCS, or chained from one of
these into an output code set without shift states, without --restore-hex;
the output, messages and exit status are the same as on one thread.
While a long conversion runs, its progress is shown on standard error if
that is a terminal (and the output is not), unless -q or -s is given.

Exit status: 0 on success, 1 when the conversion or a file fails (as
iconv: illegal input, a character the output lacks, anything //IGNORE
dropped), 2 for a usage error.
)",
                gi_host_module_dir(), GI_HOST_MODULE_DIR_ENV);
}

std::string upper(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The name under which the modules know a code set (UTF8 is UTF-8,
// UTF-32LE is UCS-4LE ...); a name that is no valid code-set name stays as
// it is, for the host to refuse.
std::string canonical(const std::string &name)
{
    char buf[GI_HOST_NAME_MAX + 1];
    const char *c = gi_host_canonical_name(name.c_str(), buf, sizeof buf);
    return c != nullptr ? c : name;
}

// A code-set name as iconv(1) takes it, "NAME//SUFFIX//SUFFIX" or
// "NAME//SUFFIX,SUFFIX": the name, and the suffixes in upper case (empty
// ones left out).
struct suffixed_name {
    std::string name;
    std::vector<std::string> suffixes;
};

suffixed_name split_suffixes(const std::string &value)
{
    const size_t at = value.find("//");
    suffixed_name r{upper(value.substr(0, at)), {}};
    if (at == std::string::npos) return r;
    std::string suffix;
    for (const char c : value.substr(at + 2) + "/") {
        if (c == '/' || c == ',') {
            if (!suffix.empty()) r.suffixes.push_back(upper(suffix));
            suffix.clear();
        } else {
            suffix += c;
        }
    }
    return r;
}

// The suffixes of -t as iconv(1) users type them: //TRANSLIT transliterates
// what the output code set lacks (what has no substitute becomes "?"),
// //IGNORE drops what cannot be converted, and both together transliterate
// and drop illegal input.
void apply_suffixes(options &o, const std::string &value, const std::vector<std::string> &suffixes)
{
    const auto has = [&](const char *s) { return std::find(suffixes.begin(), suffixes.end(), s) != suffixes.end(); };
    for (const std::string &s : suffixes)
        if (s != "TRANSLIT" && s != "IGNORE")
            throw usage_error{"unknown suffix '//" + s + "' in '" + value + "' (TRANSLIT or IGNORE)"};
    if (has("IGNORE")) {
        o.illegal = illegal_action::drop;
        o.dropping_fails = true;
    }
    if (has("TRANSLIT"))
        o.unmappable = unmappable_action::translit;
    else if (has("IGNORE"))
        o.unmappable = unmappable_action::drop;
}

template <typename Action, size_t N>
Action parse_action(const char *option, const char *value, const char *const (&names)[N], const Action (&actions)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(value, names[i]) == 0) return actions[i];
    std::string valid;
    for (size_t i = 0; i < N; ++i) valid += std::string(i ? ", " : "") + names[i];
    throw usage_error{"invalid " + std::string(option) + " value '" + value + "' (one of " + valid + ")"};
}

unsigned parse_jobs(const char *value)
{
    constexpr unsigned long most = 1024;
    char *end = nullptr;
    errno = 0;
    const unsigned long n = std::isdigit(static_cast<unsigned char>(value[0])) ? std::strtoul(value, &end, 10) : most + 1;
    if (errno != 0 || end == nullptr || *end != '\0' || n > most)
        throw usage_error{"invalid --jobs value '" + std::string(value) + "' (a number of threads up to " +
                          std::to_string(most) + ", or 0 for one per processor)"};
    return static_cast<unsigned>(n);
}

// The option getopt_long stopped at, as the user typed it: a long one
// without its value, a short one by its letter, as it may stand in a group
// such as "-cx".
std::string option_name(char **argv)
{
    const std::string arg = argv[optind - 1];
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    return std::string{'-', static_cast<char>(optopt)};
}

// What is wrong with the option getopt_long refused, in the words of
// iconv(1): a long option given a value it takes none, one that several
// options begin with, or one unknown.
std::string refused_option(char **argv, const option *long_options)
{
    const std::string arg = argv[optind - 1], name = option_name(argv);
    if (arg.rfind("--", 0) != 0) return "unknown option '" + name + "'";
    std::vector<std::string> matches;
    for (const option *o = long_options; o->name != nullptr; ++o)
        if (std::string(o->name).rfind(name.substr(2), 0) == 0) matches.push_back(std::string("--") + o->name);
    if (matches.size() == 1 && arg.find('=') != std::string::npos)
        return "option '" + matches[0] + "' doesn't allow an argument";
    if (matches.size() > 1) {
        std::string all;
        for (const std::string &m : matches) all += " '" + m + "'";
        return "option '" + name + "' is ambiguous; possibilities:" + all;
    }
    return "unknown option '" + name + "'";
}

// The input code set where -f is not given: the locale's, as iconv(1)
// takes it; UTF-8 in the C and POSIX locales, whose code set is ASCII (a
// subset of UTF-8, and what their users mean today).
std::string locale_code_set()
{
    const char *cs = nl_langinfo(CODESET);
    const std::string c = cs != nullptr ? upper(cs) : "";
    if (c.empty() || c == "ANSI_X3.4-1968" || c == "ASCII" || c == "US-ASCII") return "UTF-8";
    return c;
}

enum { opt_illegal = 256, opt_unmappable, opt_restore_hex, opt_verbose, opt_help, opt_usage, opt_identify };

const option long_options[] = {
    {"from-code", required_argument, nullptr, 'f'},
    {"to-code", required_argument, nullptr, 't'},
    {"list", no_argument, nullptr, 'l'},
    {"identify", no_argument, nullptr, opt_identify},
    {"output", required_argument, nullptr, 'o'},
    {"illegal", required_argument, nullptr, opt_illegal},
    {"unmappable", required_argument, nullptr, opt_unmappable},
    {"restore-hex", optional_argument, nullptr, opt_restore_hex},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"silent", no_argument, nullptr, 's'},
    {"verbose", no_argument, nullptr, opt_verbose},
    {"help", no_argument, nullptr, opt_help},
    {"usage", no_argument, nullptr, opt_usage},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The options that choose what becomes of illegal and unmappable input.
// False for another option.
bool apply_behaviour(options &o, int c, const char *value)
{
    switch (c) {
    case 'c':
        o.illegal = illegal_action::drop;
        o.unmappable = unmappable_action::drop;
        o.dropping_fails = false;
        return true;
    case opt_illegal:
        o.illegal = parse_action("--illegal", value, {"fail", "drop", "replace", "hex"},
                                 {illegal_action::fail, illegal_action::drop, illegal_action::replace,
                                  illegal_action::hex});
        return true;
    case opt_unmappable:
        o.unmappable = parse_action("--unmappable", value, {"fail", "replace", "drop", "hex", "translit"},
                                    {unmappable_action::fail, unmappable_action::replace, unmappable_action::drop,
                                     unmappable_action::hex, unmappable_action::translit});
        return true;
    case opt_restore_hex:
        o.restore_hex = value == nullptr
                            ? ILSEQ_FROM_HEX | NONID_FROM_HEX
                            : parse_action("--restore-hex", value, {"illegal", "unmappable", "both"},
                                           {ILSEQ_FROM_HEX, NONID_FROM_HEX, ILSEQ_FROM_HEX | NONID_FROM_HEX});
        return true;
    default: return false;
    }
}

// The options that name code sets, files and what to show. False for
// another option.
bool apply_setting(options &o, int c, const char *value)
{
    switch (c) {
    case 'f': {
        const suffixed_name f = split_suffixes(value);
        if (!f.suffixes.empty())
            throw usage_error{"'" + std::string(value) + "': //TRANSLIT and //IGNORE go with -t, the output"};
        o.from = f.name;
        return true;
    }
    case 't': {
        const suffixed_name t = split_suffixes(value);
        apply_suffixes(o, value, t.suffixes);
        o.to = t.name;
        return true;
    }
    case 'l': o.list = true; return true;
    case opt_identify: o.identify = true; return true;
    case 'o': o.output = value; return true;
    case 'j': o.jobs = parse_jobs(value); return true;
    case 'q': o.quiet = true; return true;
    case 's': o.silent = true; return true;
    case opt_verbose: o.verbose = true; return true;
    default: return false;
    }
}

// The options answered at once (--help, --usage, --version, -?), and the
// ones getopt_long refused, which throw usage_error.
void answer(int c, char **argv)
{
    switch (c) {
    case opt_help: print_help(); return;
    case opt_usage: std::printf("%s", usage_line); return;
    case 'V': std::printf("big5conv (big5iconv) %s\n", BIG5CONV_VERSION); return;
    case ':': throw usage_error{"option '" + option_name(argv) + "' needs a value"};
    default:
        if (optopt == '?') { // -?, as iconv(1) takes it for --help
            print_help();
            return;
        }
        throw usage_error{refused_option(argv, long_options)};
    }
}

// Returns the options, or throws usage_error; --help and --version are
// answered here.
std::optional<options> parse_options(int argc, char **argv)
{
    options o;
    opterr = 0;
    for (;;) {
        optopt = 0;
        const int c = getopt_long(argc, argv, ":f:t:lo:cj:qsV", long_options, nullptr);
        if (c == -1) break;
        if (apply_behaviour(o, c, optarg) || apply_setting(o, c, optarg)) continue;
        answer(c, argv);
        return std::nullopt;
    }
    if (o.from.empty()) o.from = locale_code_set();
    for (int i = optind; i < argc; ++i) o.inputs.emplace_back(argv[i]);
    if (o.inputs.empty()) o.inputs.emplace_back("-");
    return o;
}

// The conversions of the module directory, by the canonical names of their
// code sets.
std::vector<std::pair<std::string, std::string>> offered_conversions()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto add = [](const char *from, const char *to, void *ctx) {
        static_cast<std::vector<std::pair<std::string, std::string>> *>(ctx)->emplace_back(from, to);
        return 0;
    };
    if (gi_host_list(nullptr, add, &pairs) != 0) throw failure(gi_host_last_error());
    return pairs;
}

int list_conversions()
{
    const auto pairs = offered_conversions();
    for (const auto &[from, to] : pairs) std::printf("%s -> %s\n", from.c_str(), to.c_str());
    for (const auto &[from, to] : pairs)
        if (canonical(from) == "UCS-4LE")
            std::printf("* -> %s (any other code set that the C library's iconv reads, through %s)\n", to.c_str(),
                        from.c_str());
    for (const auto &[from, to] : pairs)
        if (canonical(to) == "UCS-4LE")
            std::printf("%s -> * (chained: ours into UCS-4LE, then ours or the C library's iconv)\n", from.c_str());
    std::printf("UTF-8, UCS-4LE <-> * (the C library's iconv, any code set it knows; UTF-8 -> UTF-8 validates)\n");
    std::string aliases;
    auto add = [](const char *alias, const char *name, void *ctx) {
        *static_cast<std::string *>(ctx) += std::string(", ") + alias + " = " + name;
        return 0;
    };
    gi_host_list_aliases(add, &aliases);
    std::printf("Names are not case sensitive; other names: %s\n", aliases.substr(2).c_str());
    if (std::fflush(stdout) != 0) throw io_failure("standard output", "write error", errno);
    return 0;
}

// Whether the C library's iconv(3) can decode the code set into UCS-4LE.
bool c_library_decodes(const std::string &code_set)
{
    iconv_t cd = iconv_open("UCS-4LE", code_set.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

// Whether the C library's iconv(3) can encode UCS-4LE into the code set.
bool c_library_encodes(const std::string &code_set)
{
    iconv_t cd = iconv_open(code_set.c_str(), "UCS-4LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

// The conversions of the module directory by canonical names, as far as it
// can be read (opening the module then says what is wrong).
struct offer {
    std::vector<std::pair<std::string, std::string>> pairs;

    offer()
    {
        try {
            for (const auto &[x, y] : offered_conversions()) pairs.emplace_back(canonical(x), canonical(y));
        } catch (const failure &) {
        }
    }
    bool has(const std::string &from, const std::string &to) const
    {
        return std::find(pairs.begin(), pairs.end(), std::make_pair(from, to)) != pairs.end();
    }
    bool reads(const std::string &code_set) const
    {
        return std::any_of(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == code_set; });
    }
    bool writes(const std::string &code_set) const
    {
        return std::any_of(pairs.begin(), pairs.end(), [&](const auto &p) { return p.second == code_set; });
    }
};

// Whether the C library's table of a code set our modules read is one the
// converter never uses in place of ours: the name means our table wherever
// it is given. BIG5's differs from ours in valid text (A1 45, A1 FE ...),
// CP950's and BIG5-HKSCS's in codes such as F9FA-F9FD, the user-defined
// areas, A27E and A2A1-A2A7.
bool another_table(const std::string &code_set)
{
    return code_set == "BIG5" || code_set == "CP950" || code_set == "BIG5-HKSCS";
}

// The code set that the C library decodes into UCS-4LE first, or "" when
// the module of the two code sets converts the input as it is: when the
// module directory has none for the two code sets, does not read the
// input's with a table of its own (BIG5 means ours, never the C
// library's), and has one from UCS-4LE to the output's, which the C
// library can feed. ours: the module directory's conversions.
std::string decoded_by_c_library(const offer &ours, const std::string &from, const std::string &to)
{
    const std::string f = canonical(from), t = canonical(to);
    if (f == "UCS-4LE") return "";
    return !ours.has(f, t) && !(ours.reads(f) && another_table(f)) && ours.has("UCS-4LE", t) && c_library_decodes(from)
               ? from
               : "";
}

// Why the conversion from o.from to o.to cannot be opened, where there is
// no such module: a code set that neither this converter nor the C library
// knows is named once, without the module file the host looked for.
failure cannot_convert(const options &o)
{
    const offer ours;
    const std::string f = canonical(o.from), t = canonical(o.to);
    const auto unknown = [](const std::string &name) {
        return failure("neither this converter nor the C library knows the code set '" + name +
                       "' (big5conv -l lists this converter's code sets, iconv -l the C library's)");
    };
    if (!ours.reads(f) && !ours.writes(f) && !c_library_decodes(o.from)) return unknown(o.from);
    if (!ours.writes(t) && !ours.reads(t) && !c_library_encodes(o.to)) return unknown(o.to);
    std::string why = "no module of this converter converts it";
    if (ours.reads(f) && another_table(f) && c_library_decodes(o.from))
        why += ", and the C library's " + o.from + " is another table than this converter's";
    return failure("cannot convert from " + o.from + " to " + o.to + ": " + why +
                   " (big5conv -l lists the conversions on offer; iconv converts between the C library's code sets)");
}

// A file to read, closed at the end of the scope.
class input_file {
public:
    explicit input_file(const std::string &path)
        : name_(path == "-" ? stdin_name : path), fd_(path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0) throw io_failure(name_, "cannot open", errno);
    }
    input_file(const input_file &) = delete;
    input_file &operator=(const input_file &) = delete;
    ~input_file()
    {
        if (fd_ > 0) close(fd_);
    }
    int fd() const { return fd_; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    int fd_;
};

// The bytes of all inputs, if every one is a regular file.
std::optional<uint64_t> input_size(const std::vector<std::string> &paths)
{
    uint64_t total = 0;
    for (const std::string &path : paths) {
        struct stat st;
        if ((path == "-" ? fstat(0, &st) : stat(path.c_str(), &st)) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        total += static_cast<uint64_t>(st.st_size);
    }
    return total;
}

std::string plural(uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What became of the characters --unmappable=translit was asked for:
// " (N transliterated, M written as "?")", where the source counts in
// characters.
std::string translit_note(const counts &n, size_t unit)
{
    if (unit != 4) return " (" + plural(n.transliterated, "character", "characters") + " transliterated)";
    const uint64_t nonid = n.nonidentical_bytes / 4;
    const uint64_t replaced = nonid > n.transliterated ? nonid - n.transliterated : 0;
    return " (" + std::to_string(n.transliterated) + " transliterated, " + std::to_string(replaced) +
           " written as \"?\")";
}

// Without a transliteration module, --unmappable=translit replaces as
// --unmappable=replace does, which the output alone does not show: say so,
// once. A module that cannot tell is taken to have one.
void note_missing_transliteration(gi_host_conv *cv, const std::string &to)
{
    int loaded = 1;
    if (gi_host_ctl(cv, GI_CTL_GET_TRANSLIT_LOADED, &loaded) == 0 && loaded == 0)
        std::fprintf(stderr,
                     "%s: no transliteration module could be loaded: what %s lacks is replaced as by "
                     "--unmappable=replace\n",
                     program, to.c_str());
}

// One line on what became of the characters the output lacks, where they
// were written as "?" or dropped: the output alone does not show it.
void note_replaced(const options &o, const counts &n, size_t unit, const std::string &target)
{
    const bool replaced = o.unmappable == unmappable_action::replace, dropped = o.unmappable == unmappable_action::drop;
    uint64_t count = n.nonidentical_bytes;
    if (o.unmappable == unmappable_action::translit && unit == 4) {
        count = n.nonidentical_bytes / 4 > n.transliterated ? n.nonidentical_bytes / 4 - n.transliterated : 0;
        if (count > 0)
            std::fprintf(stderr, "%s: %s that %s lacks and that have no substitute written as \"?\"\n", program,
                         plural(count, "character", "characters").c_str(), target.c_str());
        return;
    }
    if (count == 0 || !(replaced || dropped)) return;
    const char *what = replaced ? "written as \"?\"" : "dropped";
    if (unit == 4)
        std::fprintf(stderr, "%s: %s that %s lacks %s\n", program, plural(count / 4, "character", "characters").c_str(),
                     target.c_str(), what);
    else
        std::fprintf(stderr, "%s: characters that %s lacks (%s) %s\n", program, target.c_str(),
                     plural(count, "input byte", "input bytes").c_str(), what);
}

// The conversion of a run and the code sets it is between.
struct run_conversion {
    conversion_ptr cv;
    std::string decoded;  // the code set the C library decodes first, or ""
    std::string source;   // what the module reads (canonical)
    std::string target;
    std::unique_ptr<chained_output> chained;  // the output side of a chain, or null
    std::function<chain_halves()> open_chain;  // for a chain: opens its halves again
};

// The code sets this converter reads or writes itself: UTF-8, UCS-4LE and
// the code sets of the modules' other sides (BIG5, CP950, BIG5-HKSCS).
bool ours_code_set(const offer &ours, const std::string &canonical_name)
{
    return canonical_name == "UTF-8" || canonical_name == "UCS-4LE" || ours.has(canonical_name, "UCS-4LE") ||
           ours.has("UCS-4LE", canonical_name);
}

// The output side of a chain into o.to, from UCS-4LE: our module where it
// writes o.to, else the C library's iconv(3).
std::unique_ptr<chained_output> open_output_side(const options &o, const offer &ours, const std::string &t)
{
    const lacking what = o.unmappable == unmappable_action::drop ? lacking::drop : lacking::replace;
    if (!ours.has("UCS-4LE", t)) {
        if (o.restore_hex != 0)
            throw failure("--restore-hex restores escapes only where this converter writes the output, and " + o.to +
                          " is written by the C library (restore them in a conversion into BIG5, CP950 or BIG5-HKSCS)");
        return std::make_unique<chained_output>(o.to, o.unmappable == unmappable_action::translit, what);
    }
    // Escapes are restored where the output is written: the bytes they name
    // are bytes of the output, never characters of the UCS-4LE between.
    options only_unmappable = o;
    only_unmappable.illegal = illegal_action::fail;
    // Escapes name the bytes of the input, which the converter knows: the
    // module drops the character, and the converter escapes it.
    if (o.unmappable == unmappable_action::hex) only_unmappable.unmappable = unmappable_action::fail;
    gi_host_conv *cv = gi_host_open("UCS-4LE", t.c_str(), module_flags(only_unmappable));
    if (cv == nullptr) throw failure("cannot convert from UCS-4LE to " + o.to + ": " + gi_host_last_error());
    return std::make_unique<chained_output>(cv, t, what);
}

// A conversion that no module does, with our code set on at least one side:
// our module from the input's code set into UCS-4LE, or the C library's
// decoder alone, then our module or the C library into the output's.
// The halves of a chain from f into t (canonical names) as open_chain
// chooses them: our module into UCS-4LE where one reads f, else the C
// library's decoder alone (input null); our module or the C library from
// UCS-4LE into t, unless t is UCS-4LE (output null).
chain_halves open_halves(const options &o, const offer &ours, const std::string &f, const std::string &t,
                         bool c_library_reads)
{
    chain_halves h;
    if (!c_library_reads && ours.has(f, "UCS-4LE")) {
        options only_illegal = o;
        only_illegal.unmappable = unmappable_action::replace;
        only_illegal.restore_hex = 0;
        h.input.reset(gi_host_open(f.c_str(), "UCS-4LE", module_flags(only_illegal)));
        if (!h.input) throw failure("cannot convert from " + o.from + " to UCS-4LE: " + gi_host_last_error());
    }
    if (t != "UCS-4LE") h.output = open_output_side(o, ours, t);
    return h;
}

// c_library_reads: the C library decodes the input even where a module of
// ours reads its code set (decoded_by_c_library).
run_conversion open_chain(const options &o, const offer &ours, bool c_library_reads = false)
{
    const std::string f = canonical(o.from), t = canonical(o.to);
    if (!ours_code_set(ours, f) && !ours_code_set(ours, t)) {
        if (!c_library_decodes(o.from) || !c_library_encodes(o.to)) throw cannot_convert(o);
        throw failure("cannot convert from " + o.from + " to " + o.to +
                      ": this converter always has BIG5, CP950, BIG5-HKSCS, UTF-8 or UCS-4LE on one side "
                      "(iconv converts between the C library's code sets)");
    }
    if (t != "UCS-4LE" && !ours.has("UCS-4LE", t) && !c_library_encodes(o.to)) throw cannot_convert(o);
    if (!ours.has(f, "UCS-4LE") && !c_library_decodes(o.from)) throw cannot_convert(o);
    chain_halves h = open_halves(o, ours, f, t, c_library_reads);
    run_conversion c{std::move(h.input), "", "UCS-4LE", t, std::move(h.output), nullptr};
    // UCS-4LE is read as it is (and checked as our modules check it).
    if (c.cv)
        c.source = f;
    else if (f != "UCS-4LE")
        c.decoded = o.from;
    c.open_chain = [o, ours, f, t, c_library_reads] { return open_halves(o, ours, f, t, c_library_reads); };
    return c;
}

// Opens the conversion of o: the module of the two code sets reads the
// input itself; any other pair with our code set on one side is chained
// through UCS-4LE (for some input code sets decoded by the C library,
// decoded_by_c_library). A module that takes no flags converts with its
// own defaults: the converter cannot see what it lacks, and so o no longer
// stops there.
run_conversion open_conversion(options &o)
{
    const offer ours;  // read once: each reading lists the module directory
    const std::string decoded = decoded_by_c_library(ours, o.from, o.to);
    if (!decoded.empty()) return open_chain(o, ours, true);
    run_conversion c{conversion_ptr(nullptr, gi_host_close), "", canonical(o.from), canonical(o.to), nullptr, nullptr};
    if (!ours.has(c.source, c.target) && gi_host_valid_name(o.from.c_str()) && gi_host_valid_name(o.to.c_str()))
        return open_chain(o, ours);
    c.cv.reset(gi_host_open(o.from.c_str(), o.to.c_str(), module_flags(o)));
    if (!c.cv && errno == ENOTSUP && module_flags(o) == static_cast<int>(NONID_DROP)) {
        o.unmappable = unmappable_action::replace;
        c.cv.reset(gi_host_open(o.from.c_str(), o.to.c_str(), 0));
    }
    if (!c.cv && errno == EINVAL && gi_host_valid_name(o.from.c_str()) && gi_host_valid_name(o.to.c_str()))
        throw cannot_convert(o);
    if (!c.cv) throw failure("cannot convert from " + o.from + " to " + o.to + ": " + gi_host_last_error());
    return c;
}

// What converting the inputs gave beside the output.
struct inputs_outcome {
    counts parallel_totals;
    std::vector<std::string> notes;  // for --verbose
    bool unopened = false;           // an input could not be opened
};

// How -j converts the large files of the run, if it may: hex restoration
// holds characters from one to the next, and the code sets must be known to
// cut well, and a chain's output side must encode in parts: otherwise the
// parts of a file would not convert as the whole file does.
std::optional<parallel_plan> parallel_plan_of(const options &o, const run_conversion &c)
{
    if (o.jobs == 1 || o.restore_hex != 0) return std::nullopt;
    parallel_plan plan{c.source, c.target, module_flags(o), o.jobs, o.unmappable == unmappable_action::fail,
                       o.dropping_fails, std::nullopt};
    if (!c.open_chain) return c.decoded.empty() && c.cv && converts_in_parts(c.source, c.target) ? plan : std::optional<parallel_plan>();
    plan.from = canonical(o.from);
    if (!reads_in_parts(plan.from) || (c.chained && !c.chained->encodes_in_parts())) return std::nullopt;
    plan.chain = chain_plan{c.source, c.decoded, o.illegal, o.unmappable == unmappable_action::hex, c.open_chain};
    return plan;
}

// Converts each input in turn, large files on several threads where plan
// is given. As iconv(1) does, a file that cannot be opened is reported and
// the others are converted; the run fails at the end.
inputs_outcome convert_inputs(const options &o, text_converter &converter, std::optional<parallel_plan> plan,
                              output_buffer &out, progress &meter)
{
    inputs_outcome r;
    for (const std::string &path : o.inputs) {
        std::optional<input_file> opened;
        try {
            opened.emplace(path);
        } catch (const failure &e) {
            std::fprintf(stderr, "%s: %s\n", program, e.what());
            r.unopened = true;
            continue;
        }
        const input_file &in = *opened;
        const std::optional<file_span> span = plan ? parallel_input(in.fd()) : std::nullopt;
        if (span) plan->threads = threads_for(o.jobs, span->size);
        const std::optional<parallel_result> p =
            span && plan->threads >= 2 ? convert_in_parallel(*plan, in.fd(), *span, in.name(), out, meter) : std::nullopt;
        if (!p) {
            converter.convert(in.fd(), in.name());
            continue;
        }
        r.parallel_totals += p->totals;
        r.notes.push_back(in.name() + ": converted in " + plural(p->chunks, "part", "parts") + " on " +
                          plural(p->threads, "thread", "threads"));
    }
    return r;
}

// The --verbose summary: the notes of the files converted on several
// threads, and what was read, written and converted non-identically.
void print_verbose(const options &o, const counts &n, size_t unit, const std::vector<std::string> &notes,
                   uint64_t written)
{
    for (const std::string &note : notes) std::fprintf(stderr, "%s: %s\n", program, note.c_str());
    const std::string read =
        unit == 4 ? plural(n.units_read, "character", "characters") : plural(n.units_read, "byte", "bytes");
    const std::string nonid = unit == 4 ? plural(n.nonidentical_bytes / 4, "character", "characters")
                                        : plural(n.nonidentical_bytes, "input byte", "input bytes");
    std::fprintf(stderr, "%s: %s read, %s written, %s converted non-identically%s\n", program, read.c_str(),
                 plural(written, "byte", "bytes").c_str(), nonid.c_str(),
                 o.unmappable == unmappable_action::translit ? translit_note(n, unit).c_str() : "");
}

// The status of a run that converted everything it could: as //IGNORE in
// iconv(1), what was dropped fails the run.
int ignore_status(const options &o, const counts &n)
{
    if (!o.dropping_fails ||
        (n.illegal_dropped == 0 && (o.unmappable != unmappable_action::drop || n.nonidentical_bytes == 0)))
        return 0;
    std::fprintf(stderr, "%s: what could not be converted was dropped (//IGNORE; -c drops it with exit status 0)\n",
                 program);
    return exit_failure;
}

int run(options o)
{
    if (o.list) return list_conversions();
    if (o.identify) return identify_files(o.inputs, o.verbose);
    const run_conversion c = open_conversion(o);
    if (o.unmappable == unmappable_action::translit && !o.silent && c.cv && !c.chained)
        note_missing_transliteration(c.cv.get(), c.target);

    std::unique_ptr<output_file> file;
    if (o.output) file = std::make_unique<output_file>(*o.output);
    const int out_fd = file ? file->fd() : 1;
#ifdef BIG5CONV_OUTPUT_SIZE
    const size_t out_size = BIG5CONV_OUTPUT_SIZE; // a test copy's small output buffer
#else
    const size_t out_size = std::max<size_t>(output_capacity(out_fd, BIG5CONV_BUFFER_SIZE), 32);
#endif
    output_buffer out(out_fd, o.output.value_or("standard output"), out_size);
    // Progress would only garble text written to the same terminal.
    progress meter(!o.quiet && !o.silent && isatty(2) && !isatty(out_fd), input_size(o.inputs));
    text_converter converter(c.cv.get(), c.source, c.decoded, o.illegal, out, &meter, c.chained.get());
    if (o.unmappable == unmappable_action::fail) converter.stop_at_unmappable(c.target, o.restore_hex != 0);
    if (!c.chained && writes_pairs(c.target)) converter.holds_pair_letters();
    if (o.dropping_fails) converter.drop_illegal_noted();
    if (o.unmappable == unmappable_action::hex) converter.escape_unmappable();

    if (o.jobs != 1 && !o.silent && c.chained && !c.chained->encodes_in_parts())
        std::fprintf(stderr, "%s: %s keeps a shift state from one character to the next: converted on one thread\n",
                     program, c.target.c_str());
    inputs_outcome r;
    try {
        r = convert_inputs(o, converter, parallel_plan_of(o, c), out, meter);
    } catch (const failure &) {
        // Standard output (and a device or FIFO named by -o) keeps what was
        // converted before the error; a file named by -o is left as it was.
        if (!file || file->streams()) {
            try {
                out.flush();
            } catch (const failure &) {
            }
        }
        throw;
    }
    out.flush();
    meter.clear();
    // A file named by -o is written only when the whole run succeeds.
    if (r.unopened) return exit_failure;
    if (file) file->commit();

    counts n = converter.totals();
    n += r.parallel_totals;
    if (o.verbose) print_verbose(o, n, converter.unit(), r.notes, out.bytes_written());
    if (!o.silent && !o.verbose) note_replaced(o, n, converter.unit(), c.target);
    return ignore_status(o, n);
}

} // namespace
} // namespace big5conv

int main(int argc, char **argv)
{
    using namespace big5conv;
    std::setlocale(LC_ALL, "");
    try {
        std::optional<options> o = parse_options(argc, argv);
        return o ? run(*o) : 0;
    } catch (const usage_error &e) {
        std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more information.\n", program, e.message.c_str(),
                     usage_line, program);
        return exit_usage;
    } catch (const failure &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return exit_failure;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return exit_failure;
    }
}
