// side_by_side DIR...: every two conversion modules FROM%TO.so of the
// directories loaded into one process with RTLD_GLOBAL, in both orders (a
// process for each order); each must convert as it does alone.
// Why: every module exports the engine's entry points and its encodings'
// descriptors and tables under the same names. A module that bound those to
// the copy loaded first would convert with another module's engine or
// descriptors (one Big5 descriptor writes only, one reads only).
// A plain program, so that the install check builds it against an installed
// tree. Exit status 0 when every order converts.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/conv_support.h"
#include "tests/support/module_loader.h"

namespace {

using test::bytes;

// The text each module converts: the characters of it that both its
// encodings have.
const char32_t text[] = {U'a', U'\u00e9', U'\u4e00', U'\u4e2d', U'\n'};

std::optional<bytes> ucs4le(char32_t c)
{
    return bytes{static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                 static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
}

std::optional<bytes> utf8(char32_t c)
{
    if (c < 0x80) return bytes{static_cast<unsigned char>(c)};
    if (c < 0x800) return bytes{static_cast<unsigned char>(0xC0 | c >> 6), static_cast<unsigned char>(0x80 | (c & 0x3F))};
    return bytes{static_cast<unsigned char>(0xE0 | c >> 12), static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)),
                 static_cast<unsigned char>(0x80 | (c & 0x3F))};
}

std::optional<bytes> latin1(char32_t c)
{
    if (c > 0xFF) return std::nullopt;
    return bytes{static_cast<unsigned char>(c)};
}

std::optional<bytes> big5(char32_t c)
{
    if (c < 0x80) return bytes{static_cast<unsigned char>(c)};
    if (c == U'\u4e00') return bytes{0xA4, 0x40}; // read by one table, written by the other
    if (c == U'\u4e2d') return bytes{0xA4, 0xA4};
    return std::nullopt;
}

struct encoding {
    const char *name;
    std::optional<bytes> (*encode)(char32_t);
};
const encoding encodings[] = {
    {"UCS-4LE", ucs4le}, {"UTF-8", utf8},       {"ISO-8859-1", latin1},
    {"BIG5", big5},      {"BIG5-HKSCS", big5}, {"CP950", big5}};

const encoding *encoding_named(const std::string &name)
{
    for (const encoding &e : encodings)
        if (name == e.name) return &e;
    return nullptr;
}

struct module_file {
    std::string path, from, to;
};

// The FROM%TO.so files of dir.
void add_modules(const std::string &dir, std::vector<module_file> &found)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        const size_t pct = name.find('%');
        if (pct == std::string::npos || name.size() < 4 || name.compare(name.size() - 3, 3, ".so") != 0) continue;
        found.push_back({dir + "/" + name, name.substr(0, pct), name.substr(pct + 1, name.size() - pct - 4)});
    }
    closedir(d);
}

std::string hex(const std::string &s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// What m converts wrongly, with _icv_iconv and with _icv_iconvstr; empty
// when both give the text.
std::string check(const module_file &f, const test::module &m)
{
    const encoding *from = encoding_named(f.from), *to = encoding_named(f.to);
    if (from == nullptr || to == nullptr) return f.path + ": no sample text for its encodings";
    bytes in;
    std::string expected;
    for (char32_t c : text) {
        const auto a = from->encode(c), b = to->encode(c);
        if (!a || !b) continue;
        in.insert(in.end(), a->begin(), a->end());
        expected.append(b->begin(), b->end());
    }
    std::string failures;
    void *cd = m.open();
    const test::call_result r = test::icv_convert(m, cd, in, 64);
    m.close(cd);
    if (r.result != 0 || r.out != expected)
        failures += f.path + ": _icv_iconv gave " + std::to_string(static_cast<long>(r.result)) + " and " +
                    hex(r.out) + "for " + hex(expected) + "\n";
    std::string out(64, '\0');
    size_t in_left = in.size(), room = out.size();
    const size_t s = m.iconvstr(reinterpret_cast<const char *>(in.data()), &in_left, out.data(), &room, 0);
    out.resize(out.size() - room);
    if (s != 0 || out != expected)
        failures += f.path + ": _icv_iconvstr gave " + std::to_string(static_cast<long>(s)) + " and " + hex(out) +
                    "for " + hex(expected) + "\n";
    return failures;
}

// In a process of its own: first, then second, loaded with RTLD_GLOBAL, and
// each converts; true when both convert.
bool converts_side_by_side(const module_file &first, const module_file &second)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::string failures;
        try {
            const test::module a(first.path, RTLD_NOW | RTLD_GLOBAL);
            const test::module b(second.path, RTLD_NOW | RTLD_GLOBAL);
            failures = check(first, a) + check(second, b);
        } catch (const std::exception &e) {
            failures = std::string(e.what()) + "\n";
        }
        std::fputs(failures.c_str(), stdout);
        std::fflush(nullptr);
        _exit(failures.empty() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<module_file> modules;
    for (int i = 1; i < argc; ++i) add_modules(argv[i], modules);
    std::sort(modules.begin(), modules.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    if (modules.size() < 2) {
        std::fprintf(stderr, "side_by_side: %zu modules in the directories given, at least 2 needed\n", modules.size());
        return 2;
    }
    int failed = 0, orders = 0;
    for (const module_file &a : modules)
        for (const module_file &b : modules) {
            if (&a == &b) continue;
            ++orders;
            const bool ok = converts_side_by_side(a, b);
            failed += ok ? 0 : 1;
            std::printf("%s: %s, then %s\n", ok ? "ok" : "FAIL", a.path.c_str(), b.path.c_str());
            std::fflush(stdout);
        }
    std::printf("%d of %d orders of two modules loaded with RTLD_GLOBAL convert wrongly\n", failed, orders);
    return failed == 0 ? 0 : 1;
}
