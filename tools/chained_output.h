// The second half of a chained conversion: UCS-4LE, as the first half wrote
// it, encoded into the output code set by the C library's iconv(3) or by one
// of our modules, so that a conversion with our code set on one side and any
// code set the C library knows on the other runs in one pass.
#ifndef TOOLS_CHAINED_OUTPUT_H
#define TOOLS_CHAINED_OUTPUT_H

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "host/gi_host.h"
#include "tools/output.h"

namespace big5conv {

// What becomes of a character the output code set lacks.
enum class lacking { stop, drop, replace };

class chained_output {
public:
    // Our module from UCS-4LE to `target` (owned), opened with its flags
    // for characters its target lacks.
    chained_output(gi_host_conv *ours, std::string target, lacking what);
    // The C library's iconv(3) from UCS-4LE to `target`, with its
    // transliteration where `translit`.
    chained_output(const std::string &target, bool translit, lacking what);
    chained_output(const chained_output &) = delete;
    chained_output &operator=(const chained_output &) = delete;
    ~chained_output();

    static constexpr size_t none = static_cast<size_t>(-1);
    // Encodes the len bytes of UCS-4LE at ucs4 (whole characters) into out.
    // Returns the index of the first character the target lacks where that
    // stops (what came before it is written), else `none`.
    size_t encode(const char *ucs4, size_t len, output_buffer &out);
    // Whether the output code set has every one of the len bytes of UCS-4LE
    // characters at ucs4 (a code read as several), asked of a fresh encoder
    // of the C library (each once); our modules' Big5 variants
    // lack such a code's first character where they lack any.
    bool writes_whole(const char *ucs4, size_t len);
    // Ends the text: the shift state back to the initial one.
    void end(output_buffer &out);
    void stop_at_lacking() { what_ = lacking::stop; }
    // For a part of a text that does not begin it (-j): what the encoder
    // writes before the first character (a byte-order mark) is not written.
    void skip_preamble();
    // Whether parts of a text encoded apart, all but the first after
    // skip_preamble, give what the whole text gives: the encoder writes a
    // preamble and then each character alike wherever it stands, keeping no
    // shift state (ISO-2022-JP, UTF-7 and the like do not).
    bool encodes_in_parts() const;

    const std::string &target() const { return target_; }
    uint64_t replaced() const { return replaced_; }          // characters dropped or written as "?"
    uint64_t transliterated() const { return transliterated_; }

private:
    std::string c_library_name() const { return translit_ ? target_ + "//TRANSLIT" : target_; }
    size_t call(char **in, size_t *left, char **o, size_t *room);

    gi_host_conv *ours_ = nullptr;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    std::string target_;
    bool translit_ = false;
    lacking what_;
    // What our module writes at most for a character: a Big5 code, or
    // where it transliterates GI_INC_LIST_CAPACITY characters.
    size_t per_char_ = 4;
    std::map<std::string, bool> writes_whole_;  // the answers of writes_whole
    uint64_t replaced_ = 0;
    uint64_t transliterated_ = 0;
};

} // namespace big5conv

#endif
