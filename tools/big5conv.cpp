// big5conv: converts text to Big5 through the conversion modules, in the
// manner of the iconv command.

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"
#include "host/gi_host.h"
#include "tools/failure.h"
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

const char usage_line[] = "Usage: big5conv [-c] [-f FROM] [-t TO] [-o FILE] [--illegal=ACTION] "
                          "[--unmappable=ACTION] [--restore-hex[=WHICH]] [-j N] [-q] [--verbose] [FILE...]\n";

enum class unmappable_action { replace, drop, hex, translit };

struct options {
    std::string from = "UCS-4LE";
    std::string to = "BIG5";
    std::optional<std::string> output;
    std::vector<std::string> inputs;
    illegal_action illegal = illegal_action::fail;
    unmappable_action unmappable = unmappable_action::replace;
    // ILSEQ_FROM_HEX and NONID_FROM_HEX, as --restore-hex chose them.
    unsigned restore_hex = 0;
    bool list = false;
    bool verbose = false;
    bool quiet = false;
    unsigned jobs = 1;  // 0: one per processor
};

// The module's behaviour flags for the chosen actions.
int module_flags(const options &o)
{
    unsigned flags = o.restore_hex;
    switch (o.illegal) {
    case illegal_action::fail: break;
    case illegal_action::drop: flags |= ILSEQ_DROP; break;
    case illegal_action::replace: flags |= STR_REPLACE_BAD; break;
    case illegal_action::hex: flags |= ILSEQ_TO_HEX; break;
    }
    switch (o.unmappable) {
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
    std::printf(R"(Convert text to Big5 (or another code set a conversion module offers).

  -f, --from-code=NAME    code set of the input: UCS-4LE (default), UTF-8, or
                          any source that -l lists
  -t, --to-code=NAME      code set of the output (default BIG5)
  -l, --list              list the conversions available and exit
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
                          replace (default: "?"), drop, hex (NI--XX per byte),
                          translit (transliterate where possible, else "?")
      --restore-hex[=WHICH]
                          write the byte that an escape of the input names
                          in its place, unconverted: WHICH is illegal
                          (IL--XX), unmappable (NI--XX) or both (default)
  -j, --jobs=N            convert a large UCS-4LE file to BIG5 on N threads
                          (default 1; 0: as many as the file's size keeps
                          busy, at most one per processor)
  -q, --quiet             show no progress
      --verbose           print what was converted on standard error
      --help              show this help and exit
      --version           show the version and exit

With no FILE, or where FILE is -, standard input is read. Each FILE is a text
of its own. Later options override earlier ones. Code-set names are not case
sensitive. UTF-8 input is decoded by the C library into UCS-4LE for the
module. The modules are looked up in %s
(the environment variable %s names another directory).

-j takes effect for regular files of at least 1 MiB converted from UCS-4LE
to BIG5 without --restore-hex; the output is the same as on one thread.
While a long conversion runs, its progress is shown on standard error if
that is a terminal (and the output is not), unless -q is given.

Exit status: 0 on success, 1 when the conversion or a file fails, 2 for a
usage error.
)",
                gi_host_module_dir(), GI_HOST_MODULE_DIR_ENV);
}

std::string upper(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_utf8(const std::string &name) { return name == "UTF-8" || name == "UTF8"; }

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

// The option getopt_long stopped at: a short one by its letter, as it may
// stand in a group such as "-cx".
std::string option_name(char **argv)
{
    return optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : std::string(argv[optind - 1]);
}

// Returns the options, or throws usage_error; --help and --version are
// answered here.
std::optional<options> parse_options(int argc, char **argv)
{
    enum { opt_illegal = 256, opt_unmappable, opt_restore_hex, opt_verbose, opt_help, opt_version };
    static const option long_options[] = {
        {"from-code", required_argument, nullptr, 'f'},
        {"to-code", required_argument, nullptr, 't'},
        {"list", no_argument, nullptr, 'l'},
        {"output", required_argument, nullptr, 'o'},
        {"illegal", required_argument, nullptr, opt_illegal},
        {"unmappable", required_argument, nullptr, opt_unmappable},
        {"restore-hex", optional_argument, nullptr, opt_restore_hex},
        {"jobs", required_argument, nullptr, 'j'},
        {"quiet", no_argument, nullptr, 'q'},
        {"verbose", no_argument, nullptr, opt_verbose},
        {"help", no_argument, nullptr, opt_help},
        {"version", no_argument, nullptr, opt_version},
        {nullptr, 0, nullptr, 0},
    };
    options o;
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":f:t:lo:cj:q", long_options, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'f': o.from = upper(optarg); break;
        case 't': o.to = upper(optarg); break;
        case 'l': o.list = true; break;
        case 'o': o.output = optarg; break;
        case 'c':
            o.illegal = illegal_action::drop;
            o.unmappable = unmappable_action::drop;
            break;
        case opt_illegal:
            o.illegal = parse_action("--illegal", optarg, {"fail", "drop", "replace", "hex"},
                                     {illegal_action::fail, illegal_action::drop, illegal_action::replace,
                                      illegal_action::hex});
            break;
        case opt_unmappable:
            o.unmappable = parse_action("--unmappable", optarg, {"replace", "drop", "hex", "translit"},
                                        {unmappable_action::replace, unmappable_action::drop,
                                         unmappable_action::hex, unmappable_action::translit});
            break;
        case opt_restore_hex:
            o.restore_hex = optarg == nullptr
                                ? ILSEQ_FROM_HEX | NONID_FROM_HEX
                                : parse_action("--restore-hex", optarg, {"illegal", "unmappable", "both"},
                                               {ILSEQ_FROM_HEX, NONID_FROM_HEX, ILSEQ_FROM_HEX | NONID_FROM_HEX});
            break;
        case 'j': o.jobs = parse_jobs(optarg); break;
        case 'q': o.quiet = true; break;
        case opt_verbose: o.verbose = true; break;
        case opt_help: print_help(); return std::nullopt;
        case opt_version: std::printf("big5conv (big5iconv) %s\n", BIG5CONV_VERSION); return std::nullopt;
        case ':': throw usage_error{"option '" + option_name(argv) + "' needs a value"};
        default: throw usage_error{"unknown option '" + option_name(argv) + "'"};
        }
    }
    for (int i = optind; i < argc; ++i) o.inputs.emplace_back(argv[i]);
    if (o.inputs.empty()) o.inputs.emplace_back("-");
    return o;
}

int list_conversions()
{
    auto print = [](const char *from, const char *to, void *) {
        std::printf("%s -> %s\n", from, to);
        if (std::strcmp(from, "UCS-4LE") == 0) std::printf("UTF-8 -> %s (through UCS-4LE)\n", to);
        return 0;
    };
    if (gi_host_list(nullptr, print, nullptr) != 0) throw failure(gi_host_last_error());
    if (std::fflush(stdout) != 0) throw io_failure("standard output", "write error", errno);
    return 0;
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
    if (gi_host_ctl(cv, CTL_GET_TRANSLIT_LOADED, &loaded) == 0 && loaded == 0)
        std::fprintf(stderr,
                     "%s: no transliteration module could be loaded: what %s lacks is replaced as by "
                     "--unmappable=replace\n",
                     program, to.c_str());
}

int run(const options &o)
{
    if (o.list) return list_conversions();

    const bool utf8 = is_utf8(o.from);
    const std::string source = utf8 ? "UCS-4LE" : o.from;
    const size_t unit = source.rfind("UCS-4", 0) == 0 || source.rfind("UTF-32", 0) == 0 ? 4 : 1;
    std::unique_ptr<gi_host_conv, void (*)(gi_host_conv *)> cv(
        gi_host_open(source.c_str(), o.to.c_str(), module_flags(o)), gi_host_close);
    if (!cv) throw failure("cannot convert from " + o.from + " to " + o.to + ": " + gi_host_last_error());
    if (o.unmappable == unmappable_action::translit) note_missing_transliteration(cv.get(), o.to);

    std::unique_ptr<output_file> file;
    if (o.output) file = std::make_unique<output_file>(*o.output);
    const int out_fd = file ? file->fd() : 1;
    output_buffer out(out_fd, o.output.value_or("standard output"), std::max<size_t>(4 * BIG5CONV_BUFFER_SIZE, 32));
    // Progress would only garble text written to the same terminal.
    progress meter(!o.quiet && isatty(2) && !isatty(out_fd), input_size(o.inputs));
    text_converter converter(cv.get(), utf8, unit, o.illegal, out, &meter);

    // Hex restoration holds characters from one to the next, and only this
    // pair is known to end a text without writing anything: otherwise the
    // chunks of a file would not convert as the whole file does.
    parallel_plan plan{source, o.to, module_flags(o), o.jobs};
    const bool parallel = o.jobs != 1 && !utf8 && source == "UCS-4LE" && o.to == "BIG5" && o.restore_hex == 0;
    counts parallel_totals;
    std::vector<std::string> notes;
    try {
        for (const std::string &path : o.inputs) {
            input_file in(path);
            const std::optional<file_span> span = parallel ? parallel_input(in.fd()) : std::nullopt;
            if (span) plan.threads = threads_for(o.jobs, span->size);
            if (!span || plan.threads < 2) {
                converter.convert(in.fd(), in.name());
                continue;
            }
            const parallel_result r = convert_in_parallel(plan, in.fd(), *span, in.name(), out, meter);
            parallel_totals += r.totals;
            notes.push_back(in.name() + ": converted in " + plural(r.chunks, "part", "parts") + " on " +
                            plural(r.threads, "thread", "threads"));
        }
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
    if (file) file->commit();
    meter.clear();

    if (o.verbose) {
        for (const std::string &note : notes) std::fprintf(stderr, "%s: %s\n", program, note.c_str());
        counts n = converter.totals();
        n += parallel_totals;
        const std::string read = unit == 4 ? plural(n.units_read, "character", "characters")
                                           : plural(n.units_read, "byte", "bytes");
        const std::string nonid = unit == 4 ? plural(n.nonidentical_bytes / 4, "character", "characters")
                                            : plural(n.nonidentical_bytes, "input byte", "input bytes");
        std::fprintf(stderr, "%s: %s read, %s written, %s converted non-identically%s\n", program, read.c_str(),
                     plural(out.bytes_written(), "byte", "bytes").c_str(), nonid.c_str(),
                     o.unmappable == unmappable_action::translit ? translit_note(n, unit).c_str() : "");
    }
    return 0;
}

} // namespace
} // namespace big5conv

int main(int argc, char **argv)
{
    using namespace big5conv;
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
