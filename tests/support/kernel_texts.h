// The pieces of text that send a pair's kernels down every branch, for each
// source encoding of the modules: clean characters that the kernels convert
// in bulk, and characters that each end a vector block or leave the kernel
// for the per-character step. Used by the differential test and fuzzer.
#ifndef TESTS_SUPPORT_KERNEL_TEXTS_H
#define TESTS_SUPPORT_KERNEL_TEXTS_H

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encodings/big5/zh_TW.BIG5.h"

namespace test {

using byte_string = std::basic_string<unsigned char>;

inline byte_string bytes_of(const char *s) { return byte_string(reinterpret_cast<const unsigned char *>(s)); }

// A value as UTF-8 in the form of its length (values past U+10FFFF and
// surrogates too, which are then illegal input).
inline byte_string utf8_bytes(uint32_t v)
{
    byte_string s;
    if (v < 0x80) {
        s += static_cast<unsigned char>(v);
    } else if (v < 0x800) {
        s += static_cast<unsigned char>(0xC0 | v >> 6);
        s += static_cast<unsigned char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        s += static_cast<unsigned char>(0xE0 | v >> 12);
        s += static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
        s += static_cast<unsigned char>(0x80 | (v & 0x3F));
    } else {
        s += static_cast<unsigned char>(0xF0 | (v >> 18 & 0x07));
        s += static_cast<unsigned char>(0x80 | (v >> 12 & 0x3F));
        s += static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
        s += static_cast<unsigned char>(0x80 | (v & 0x3F));
    }
    return s;
}

inline byte_string ucs4le_bytes(uint32_t v)
{
    byte_string s;
    for (int k = 0; k < 4; ++k) s += static_cast<unsigned char>(v >> (8 * k));
    return s;
}

inline byte_string big5_bytes(uint32_t code)
{
    byte_string s;
    if (code >= 0x100) s += static_cast<unsigned char>(code >> 8);
    s += static_cast<unsigned char>(code);
    return s;
}

// Big5-HKSCS's letters of its composed codes, each followed by each of
// their marks and alone, a mark alone, and a character beyond the BMP, in
// the form that form_of gives a code point.
inline std::vector<byte_string> hkscs_letters_and_marks(byte_string (*form_of)(uint32_t))
{
    std::vector<byte_string> v;
    for (uint32_t letter : {0xCAu, 0xEAu}) {
        for (uint32_t mark : {0x304u, 0x30Cu}) v.push_back(form_of(letter) + form_of(mark));
        v.push_back(form_of(letter));
    }
    v.push_back(form_of(0x304));
    v.push_back(form_of(0x27267));
    return v;
}

// UTF-8 that ends a block or leaves the kernel: the byte-order mark,
// characters Big5 lacks (two, three and four bytes), illegal forms (a
// surrogate, overlong forms (of characters the table has too), stray continuation bytes, bytes that begin
// nothing, a value past U+10FFFF, a sequence cut by the next character),
// NUL, characters of the table of two bytes, the letters of the escapes;
// Big5-HKSCS's letters of its composed codes (U+00CA, U+00EA) with each of
// their marks (U+0304, U+030C) and alone, a mark alone, and a character of
// its table beyond the BMP (U+27267).
inline const std::vector<byte_string> &utf8_specials()
{
    static const std::vector<byte_string> s = [] {
        std::vector<byte_string> v;
        for (const char *b : {"\xEF\xBB\xBF", "\xC3\xA9", "\xEA\xB0\x80", "\xE0\xA0\x80", "\xEF\xBF\xBF",
                              "\xEF\xBF\xBE", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\xA0\x80",
                              "\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\x82\xA7", "\xC1\x81", "\xF0\x80\x82\xA7", "\xC0\x80", "\xC1\xBF", "\x80", "\xBF", "\xF5\x80",
                              "\xFF", "\xF4\x90\x80\x80", "\xE4\xB8", "\xE4", "\xC2", "\xF0\x9F\x98", "\xC2\xA7",
                              "\xCE\xB1", "\xC2\xB0", "I", "L", "N", "-", "4", "e"})
            v.push_back(bytes_of(b));
        v.push_back(byte_string(1, 0)); // NUL
        for (const byte_string &c : hkscs_letters_and_marks(utf8_bytes)) v.push_back(c);
        return v;
    }();
    return s;
}

// Big5 (and CP950) that ends a block or leaves the kernel: a lead byte with a
// bad trail (ASCII, 80-A0, FF), bytes that begin nothing, a code without a
// row, a lone lead byte, NUL, and the letters of the escapes; CP950's lead
// bytes 81-A0 and codes BIG5 lacks (A3 E1, user-defined F9 FE, FA 40);
// Big5-HKSCS's code of a letter and a mark (88 62), which leaves the kernel,
// and one beyond the BMP (87 45), which its kernels write themselves.
inline const std::vector<byte_string> &big5_specials()
{
    static const std::vector<byte_string> s = [] {
        std::vector<byte_string> v;
        for (const char *b : {"\xA4\x0A", "\xA4\x80", "\xA4\xA0", "\xA4\xFF", "\x80", "\xA0", "\xFF", "\xA3\xC0",
                              "\xF9\xFE", "\xC8\x40", "\xA4", "\xFE\xFE", "\xA1\x40", "I", "L", "N", "-", "4", "e",
                              "\x81\x40", "\x8E\xFE", "\x81\x80", "\xA3\xE1", "\xFA\x40", "\x81", "\x88\x62",
                              "\x87\x45"})
            v.push_back(bytes_of(b));
        v.push_back(byte_string(1, 0)); // NUL
        return v;
    }();
    return s;
}

// UCS-4LE that ends a block or leaves the kernel (and Big5-HKSCS's letters
// and marks, as in UTF-8).
inline const std::vector<byte_string> &ucs4le_specials()
{
    static const std::vector<byte_string> s = [] {
        std::vector<byte_string> v;
        for (uint32_t c : {0u, 0xFEFFu, 0xFFFEu, 0xFFFFu, 0xD800u, 0xDFFFu, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu,
                           0x10000u, 0x10FFFFu, 0xE9u, 0x20ACu, 0x80u, 0x3000u, 0xFF64u, 0xFA0Cu, 0x49u, 0x4Cu,
                           0x4Eu, 0x2Du, 0x34u, 0x65u})
            v.push_back(ucs4le_bytes(c));
        for (const byte_string &c : hkscs_letters_and_marks(ucs4le_bytes)) v.push_back(c);
        return v;
    }();
    return s;
}

// The source encodings of the modules' pairs.
enum class source { ucs4le, utf8, big5 };

// The source encoding of a module "FROM%TO".
inline source source_of(const std::string &module)
{
    const std::string from = module.substr(0, module.find('%'));
    return from == "UTF-8"                                                  ? source::utf8
           : from == "BIG5" || from == "BIG5-HKSCS" || from == "CP950" ? source::big5
                                                                         : source::ucs4le;
}

// A row of a module's table: a code point and its two-byte code.
struct table_row {
    uint32_t code_point;
    uint32_t code;
};

// The rows of the table of the module "FROM%TO" loaded as lib: Big5-HKSCS's
// (its codes for a letter and a mark too, as code point 0), CP950's two-way
// rows, else the Big5 table the module exports. Empty when there is none.
inline std::vector<table_row> table_of(const std::string &module, void *lib)
{
    std::vector<table_row> v;
    if (module.find("BIG5-HKSCS") != std::string::npos) {
        static constexpr uint32_t rows[][2] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
        };
        static constexpr uint32_t pairs[][3] = {
#include "encodings/big5/hkscs_pairs_tab.inc"
        };
        for (const auto &r : rows) v.push_back({r[1], r[0]});
        for (const auto &p : pairs) v.push_back({0, p[0]});
        return v;
    }
    if (module.find("CP950") != std::string::npos) {
        static constexpr big5_map_entry rows[] = {
#include "encodings/big5/cp950_two_way.inc"
        };
        for (const big5_map_entry &r : rows) v.push_back({r.from_code, r.to_code});
        return v;
    }
    const auto *rows = static_cast<const big5_map_entry *>(dlsym(lib, "unicode_big5_tab"));
    if (rows != nullptr)
        for (size_t i = 0; i < UNICODE_BIG5_TAB_ROWS; ++i) v.push_back({rows[i].from_code, rows[i].to_code});
    return v;
}

// A character in the form of a source: the code point for UCS-4LE and UTF-8,
// the Big5 code of the same table row for Big5.
inline byte_string source_char(source from, uint32_t code_point, uint32_t big5_code)
{
    return from == source::utf8 ? utf8_bytes(code_point) : from == source::big5 ? big5_bytes(big5_code)
                                                                                : ucs4le_bytes(code_point);
}

inline const std::vector<byte_string> &source_specials(source from)
{
    return from == source::utf8 ? utf8_specials() : from == source::big5 ? big5_specials() : ucs4le_specials();
}

} // namespace test

#endif
