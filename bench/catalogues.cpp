/*
 * Pulls the translated text out of GNU message catalogues as Unicode code points. read_catalogues
 * reads the .mo files of a directory whole, in sorted path order, and hands their bytes to
 * translations_of_mo, which looks strings up through mo_reader, splits plural forms and decodes
 * them with decode_utf8. A mo_reader must be opened successfully before a string is asked for,
 * because open() sets the byte order and the table offsets that the lookups use. The text of one
 * file is gathered apart and appended to the caller's total only once the whole file has parsed,
 * so a malformed file adds nothing.
 */
#include "bench/catalogues.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace bench {

namespace {

constexpr uint32_t MO_MAGIC = 0x950412de;

// A .mo file's header: the magic number in the byte order of the file,
// the format revision, the count of strings and the offsets of the tables
// of originals and of translations, each of (length, offset) pairs.
class mo_reader {
public:
    explicit mo_reader(const std::string &bytes) : b_(bytes) {}

    bool open()
    {
        // word() checks no bounds, so the five 32-bit words read below, the last at offset 16,
        // must be known to be there.
        if (b_.size() < 20) return false;
        const uint32_t magic = word(0, false);
        if (magic == MO_MAGIC) big_endian_ = false;
        else if (word(0, true) == MO_MAGIC) big_endian_ = true;
        else return false;
        if (word(4) >> 16 != 0) return false; // major revision 0 only
        count_ = word(8);
        originals_ = word(12);
        translations_ = word(16);
        // Both tables are checked in full here, which lets string_at read any entry below count()
        // unchecked. The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to
        // 0 in 32 bits and pass.
        return fits(originals_, uint64_t(count_) * 8) && fits(translations_, uint64_t(count_) * 8);
    }

    uint32_t count() const { return count_; }
    std::optional<std::string> original(uint32_t i) const { return string_at(originals_ + uint64_t(i) * 8); }
    std::optional<std::string> translation(uint32_t i) const { return string_at(translations_ + uint64_t(i) * 8); }

private:
    uint32_t word(uint64_t at) const { return word(at, big_endian_); }
    uint32_t word(uint64_t at, bool big) const
    {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k) {
            const uint32_t byte = static_cast<unsigned char>(b_[at + static_cast<uint64_t>(k)]);
            w |= big ? byte << (8 * (3 - k)) : byte << (8 * k);
        }
        return w;
    }
    // Subtracting after the first test keeps the sum at + len, which could overflow, out of the
    // comparison.
    bool fits(uint64_t at, uint64_t len) const { return at <= b_.size() && len <= b_.size() - at; }
    std::optional<std::string> string_at(uint64_t entry) const
    {
        const uint32_t len = word(entry), at = word(entry + 4);
        if (!fits(at, len)) return std::nullopt;
        return b_.substr(at, len);
    }

    // A reference, so the bytes must outlive the reader.
    const std::string &b_;
    bool big_endian_ = false;
    uint32_t count_ = 0, originals_ = 0, translations_ = 0;
};

// The code points of UTF-8 text, or nothing if it is not valid UTF-8
// (shortest forms, no surrogates, at most U+10FFFF).
std::optional<std::vector<uint32_t>> decode_utf8(const std::string &s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                       : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return std::nullopt;
        // The mask keeps the payload bits of the lead byte. For E4 BD A0, n is 3 and the mask
        // 0x0F, so cp goes from 4 to 0x13D to 0x4F60.
        uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = cp << 6 | (c & 0x3F);
        }
        // Indexed by sequence length: E0 80 80 decodes to 0, below the 0x800 that three bytes must
        // reach, and is refused as overlong.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
        out.push_back(cp);
        i += n;
    }
    return out;
}

} // namespace

bool translations_of_mo(const std::string &bytes, catalogue_text &into)
{
    mo_reader mo(bytes);
    if (!mo.open()) return false;
    catalogue_text got;
    for (uint32_t i = 0; i < mo.count(); ++i) {
        const std::optional<std::string> id = mo.original(i), str = mo.translation(i);
        if (!id || !str) return false;
        if (id->empty()) continue; // the header: metadata, not text
        // Plural forms are separated by NUL.
        for (size_t start = 0; start <= str->size();) {
            size_t end = str->find('\0', start);
            if (end == std::string::npos) end = str->size();
            if (end > start) {
                if (std::optional<std::vector<uint32_t>> cps = decode_utf8(str->substr(start, end - start))) {
                    got.code_points.insert(got.code_points.end(), cps->begin(), cps->end());
                    got.code_points.push_back('\n');
                    ++got.strings;
                }
            }
            // After the last form end is str->size(), so start lands one past it and the loop
            // ends.
            start = end + 1;
        }
    }
    into.code_points.insert(into.code_points.end(), got.code_points.begin(), got.code_points.end());
    into.strings += got.strings;
    ++into.files;
    return true;
}

catalogue_text read_catalogues(const std::string &dir)
{
    catalogue_text text;
    // With an error_code, a directory that cannot be opened gives an empty range instead of an
    // exception.
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".mo" && e.is_regular_file(ec)) files.push_back(e.path());
    // Directory order is unspecified; sorting makes the text come out in the same order on each
    // run.
    std::sort(files.begin(), files.end());
    for (const auto &f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The result can be ignored: a file that could not be read gives empty bytes, which open()
        // refuses, and text stays as it was.
        translations_of_mo(bytes, text);
    }
    return text;
}

} // namespace bench
