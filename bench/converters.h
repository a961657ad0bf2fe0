// The converters the benchmark runs side by side, behind one interface: the
// module loaded as a host loads it, the C library's iconv(3) and ICU. Each
// converts a whole UCS-4LE text to Big5 and ends it, in one call or in calls
// of a small output room, and all of them produce the same bytes.
#ifndef BENCH_CONVERTERS_H
#define BENCH_CONVERTERS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/allocations.h"
#include "bench/texts.h"

#include "encodings/big5/zh_TW.BIG5.h"

namespace bench {

// How the converter is driven: one call over the whole text, or calls that
// each have SMALL_CALL_ROOM bytes of output room (the whole rest of the
// input is offered every time).
enum class calls { one, small };
constexpr size_t SMALL_CALL_ROOM = 4096;

// What a character that Big5 lacks becomes: "?", or its four input bytes
// as the escape "NI--" + two hex digits, once per byte.
enum class unmappable { question, hex };
constexpr size_t HEX_ESCAPE_BYTES = 24;

class converter {
public:
    virtual ~converter() = default;
    virtual const char *name() const = 0;
    // How this converter handles characters that Big5 lacks, in a few words.
    virtual const char *unmappable_note(unmappable how) const = 0;
    // Converts all of in, ends the text and returns the count of bytes
    // written to out, which has room enough. Throws std::runtime_error on
    // any failure.
    virtual size_t convert(std::span<const unsigned char> in, unmappable how, calls mode,
                           std::span<unsigned char> out) = 0;
    // The Big5 bytes of one character, or nothing when it has none.
    virtual std::optional<std::string> map_one(uint32_t c) = 0;
    // Whether this converter can do the work asked of it: the default is
    // any input with either kind of unmappable handling.
    virtual bool does(unmappable /*how*/, bool /*text_has_unmappable*/) const { return true; }
};

// The module at path, loaded with dlopen, under the given name, taking the
// kernel of that name (through its test-only entry points; "general": the
// per-character path) or, without one, the kernel it chooses. Its table
// gives the hanzi pool.
class module_converter : public converter {
public:
    virtual std::span<const big5_map_entry> table() const = 0;
    virtual const std::string &path() const = 0;
    // The kernel it runs ("general" for the per-character path).
    virtual std::string kernel() const = 0;
    // What a state takes from the heap: a state opened with default flags,
    // sample converted in one call, ended, counted while still open. Nothing
    // where allocations are not counted.
    virtual std::optional<allocation_tally> state_allocation(std::span<const unsigned char> sample) = 0;
};
std::unique_ptr<module_converter> open_module(const std::string &path, std::string name,
                                              std::optional<std::string> kernel = std::nullopt);

// iconv(3) from one code set to another under the given name ("iconv",
// "iconv BIG5-GI"). From UCS-4LE, unmappable characters are handled by the
// caller's loop that writes the replacement on EILSEQ, skips the character
// and calls again; from any other code set the input has none. BIG5-GI, our
// plug-in for the C library's iconv, needs GCONV_PATH to name its directory
// before the first iconv_open.
std::unique_ptr<converter> open_iconv(const char *from, const char *to, const char *label);

// iconv(3) from "UCS-4LE" to "BIG5//TRANSLIT", only for unmappable
// characters that become "?": in the C locale its transliteration writes
// "?" for a character it has no substitute for, the same bytes as the
// module's default, without returning to the caller.
std::unique_ptr<converter> open_iconv_translit();

// ICU: the converter called from ("UTF-32LE", "UTF-8" or "Big5") into the
// one called to through a pivot buffer (ucnv_convertEx); unmappable
// characters, writing Big5, by its substitution string or a callback.
std::unique_ptr<converter> open_icu(const char *from, const char *to);

// The characters that every converter in all (the module among them) maps
// to the same bytes: the hanzi of the module's table in the frequently-used
// range A440..C67E, in table order, and the punctuation; and the unmappable
// candidates that none of them maps. Throws if they disagree on punctuation.
char_pools common_pools(module_converter &module, const std::vector<converter *> &all);

// Library versions for the report.
std::string libc_version();
std::string icu_version();

} // namespace bench

#endif
