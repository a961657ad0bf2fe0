#include "tools/big5_variants.h"

#include <cstdio>
#include <memory>

namespace big5conv {

namespace {

bool is_big5_variant(const std::string &code_set)
{
    return code_set == "BIG5" || code_set == "CP950" || code_set == "BIG5-HKSCS";
}

// Whether b begins a two-byte code of the variant. The byte after such a
// byte is read with it, or read again after it alone: no cut of -j parts
// falls between them, so a hint on both bytes is the same on one thread
// and on many.
bool is_lead_of(const std::string &code_set, unsigned char b)
{
    const unsigned char first = code_set == "BIG5" ? 0xA1 : code_set == "CP950" ? 0x81 : 0x87;
    return b >= first && b <= 0xFE;
}

// The code points of UTF-8 text (well formed, as a module writes it).
std::u32string code_points_of(const std::string &utf8)
{
    std::u32string cps;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
        cps.push_back(cp);
        i += n;
    }
    return cps;
}

// Whether the text has a character that shows nothing: a user-defined
// character (the Private Use Area) or a control.
bool shows_nothing(const std::string &utf8)
{
    for (char32_t cp : code_points_of(utf8))
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0xE000 && cp <= 0xF8FF)) return true;
    return false;
}

// The characters as the user sees them, or as U+XXXX where one shows
// nothing.
std::string shown(const std::string &utf8)
{
    if (!shows_nothing(utf8)) return utf8;
    std::string s;
    char buf[16];
    for (char32_t c : code_points_of(utf8)) {
        std::snprintf(buf, sizeof buf, "%sU+%04X", s.empty() ? "" : " ", static_cast<unsigned>(c));
        s += buf;
    }
    return s;
}

// What `code_set` reads the bytes as, in UTF-8, if they are one whole
// character of it; "" if not, or if it has no module.
std::string read_as(const char *code_set, const char *p, size_t n)
{
    std::unique_ptr<gi_host_conv, void (*)(gi_host_conv *)> cv(gi_host_open(code_set, "UTF-8", 0), gi_host_close);
    if (!cv) return "";
    char out[32];
    char *o = out;
    size_t room = sizeof out, left = n;
    const char *in = p;
    if (gi_host_iconv(cv.get(), &in, &left, &o, &room) == static_cast<size_t>(-1) || left != 0) return "";
    if (gi_host_iconv(cv.get(), nullptr, nullptr, &o, &room) == static_cast<size_t>(-1)) return "";
    return std::string(out, o);
}

} // namespace

std::string hex_bytes(const char *p, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (i > 0) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 0xF];
    }
    return s;
}

std::string variant_hint(const std::string &code_set, const char *p, size_t left, uint64_t offset)
{
    if (!is_big5_variant(code_set) || left < 2 || !is_lead_of(code_set, static_cast<unsigned char>(p[0]))) return "";
    // The first variant that has a character that shows, else the first
    // that has a user-defined one.
    std::string text;
    const char *in = nullptr;
    for (const reader_code_set &variant : identified_code_sets) {
        if (!is_big5_variant(variant.name) || code_set == variant.name) continue;
        const std::string t = read_as(variant.name, p, 2);
        if (t.empty() || (in != nullptr && shows_nothing(t))) continue;
        const bool better = in == nullptr || shows_nothing(text);
        if (better) text = t, in = variant.name;
        if (!shows_nothing(text)) break;
    }
    if (in == nullptr) return "";
    return hex_bytes(p, 2) + " at byte offset " + std::to_string(offset) + " is " + shown(text) + " in " + in +
           " (try -f " + in + ")";
}

} // namespace big5conv
