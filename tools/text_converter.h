// Converts texts read from file descriptors through an open host
// conversion, in fixed-size buffers whatever the input size.
#ifndef TOOLS_TEXT_CONVERTER_H
#define TOOLS_TEXT_CONVERTER_H

#include <iconv.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "host/gi_host.h"
#include "tools/chained_output.h"
#include "tools/failure.h"
#include "tools/output.h"
#include "tools/progress.h"

// Bytes asked of each read; the output buffer holds four times as much.
#ifndef BIG5CONV_BUFFER_SIZE
#define BIG5CONV_BUFFER_SIZE 65536
#endif

namespace big5conv {

// What to do with input that is not valid in its code set; the module does
// it for illegal characters it reads, the converter for input that the C
// library decodes (and for what the module leaves to it).
enum class illegal_action { fail, drop, replace, hex };

struct counts {
    uint64_t units_read = 0;          // characters (bytes for a byte-oriented source)
    uint64_t nonidentical_bytes = 0;  // input bytes the module converted non-identically
    uint64_t transliterated = 0;      // characters of those the module transliterated
    uint64_t illegal_dropped = 0;     // illegal input dropped where that is noted (drop_illegal_noted)

    counts &operator+=(const counts &other)
    {
        units_read += other.units_read;
        nonidentical_bytes += other.nonidentical_bytes;
        transliterated += other.transliterated;
        illegal_dropped += other.illegal_dropped;
        return *this;
    }
};

// The failure for a text that ends inside a character which starts at byte
// offset `offset`.
failure incomplete_at_end(const std::string &name, uint64_t offset);
// The failure for a file that ended before the size it had when its
// reading began.
failure shrunk(const std::string &name);

// Where a text is read from, with the contract of read(2): up to len bytes
// into buf, 0 at the end of the text, -1 with errno set on an error.
using read_function = std::function<ssize_t(char *buf, size_t len)>;

class text_converter {
public:
    // cv converts to the output from the code set `source` (a canonical
    // name). decode_from: a code set that the C library's iconv(3) decodes
    // into UCS-4LE for cv; empty: the input goes to cv as it is. illegal:
    // what the converter does with illegal input that reaches it, that is
    // input the C library cannot decode and what cv reports as illegal
    // (EILSEQ) because its flags leave it to the caller; each code unit of it
    // is dropped, or stands as "?" or its "IL--" escapes in the text cv
    // converts. meter, if given, learns of every byte read.
    // chained, if given: cv (or, where cv is null, the C library's decoder
    // alone) writes UCS-4LE, which chained encodes into the output.
    text_converter(gi_host_conv *cv, const std::string &source, const std::string &decode_from,
                   illegal_action illegal, output_buffer &out, progress *meter = nullptr,
                   chained_output *chained = nullptr);
    text_converter(const text_converter &) = delete;
    text_converter &operator=(const text_converter &) = delete;
    ~text_converter();

    // Converts one whole text and ends it with the reset call. Throws a
    // failure that names `name` and the byte offset.
    void convert(int fd, const std::string &name);
    // The same for the text that read_some reads; with a size, a text that
    // ends before it fails as a file cut short while it was read.
    void convert(const read_function &read_some, const std::string &name, std::optional<uint64_t> size = {});
    // Converts the len bytes at data, whole characters of cv's own source
    // (nothing for the C library to decode), as one whole text that stands
    // at byte offset base of the input `name` (failures say that name and
    // offset), and ends the text.
    void convert_block(const char *data, size_t len, const std::string &name, uint64_t base);
    // Writes what the module holds back and ends the text.
    void end_text();

    // A character the output lacks stops the conversion with a failure that
    // names it, its offset and `target`, the output code set: cv must drop
    // such characters (NONID_DROP), which it counts. hold_back: cv holds
    // characters from one call to the next (hex restoration), so the text
    // goes to it a character at a time, not searched again after a slice.
    void stop_at_unmappable(const std::string &target, bool hold_back);
    // Illegal input that cv reports (EILSEQ) is dropped, and noted in
    // illegal_dropped: from the first on, cv drops it itself (ILSEQ_DROP).
    void drop_illegal_noted() { drop_noted_ = true; }
    // Where chained: a character the output lacks is written as the "NI--"
    // escapes of its bytes in the input, as a module that reads the input
    // writes them, encoded into the output code set.
    void escape_unmappable();
    // cv may hold characters from one call to the next (the start of an
    // escape it restores, a letter that a mark after it may join, as
    // writing BIG5-HKSCS does): the text goes to it in slices whose output
    // fits whatever the characters become, and a call is never taken back
    // (which would lose what cv held before it). Otherwise the slices are
    // sized for ordinary text, and a call that ends short of its slice is
    // taken back and its characters fed again alone. Hex restoration is
    // found from cv's flags.
    void holds_characters() { takes_back_ = false; }
    // cv writes pairs (BIG5-HKSCS): it holds a letter that a mark may join
    // at the end of a call until the next one shows what follows it; a call
    // taken back to find a character the output lacks gives the letter
    // back to cv, so that it is neither lost nor written twice.
    void holds_pair_letters()
    {
        holds_characters();
        keeps_pairs_ = true;
    }

    // What was read and converted, the chained output side's counts too.
    counts totals() const;
    // The bytes of one character of cv's source where they are fixed (4 for
    // UCS-4), else 1: what units_read counts.
    size_t unit() const { return unit_; }

private:
    struct origin;
    size_t feed(const char *data, size_t len, const origin &where, bool last = true);
    size_t slice_at(const char *p, size_t left, size_t at_least, bool last) const;
    void take_back(char *mark);
    void note_held_letter(const char *start, size_t consumed);
    bool searching() const { return always_search_ || search_end_ != nullptr; }
    failure unmappable_at(const origin &where, const char *data, const char *start, size_t len) const;
    bool drop_from_now_on();
    uint64_t offset_of(const origin &where, size_t consumed) const;
    uint64_t take_transliterated();
    size_t decode(const char *data, size_t len, uint64_t base);
    void feed_replacement(const char *bad, size_t len, uint64_t offset, const std::string &what);
    bool decoding() const { return decoder_ != reinterpret_cast<iconv_t>(-1); }
    size_t module_call(const char **in, size_t *left, char **o, size_t *room);
    void pass_on(const origin &where, const char *data, const char *start, size_t consumed, char *mark);
    struct located {
        uint64_t offset = 0;        // in the input
        const char *bytes = nullptr; // the character's bytes in the input, where known
        size_t len = 0;
        uint32_t cp = 0;
    };
    // Where a search of one span by locate stopped: the character at ch (to
    // next), the UCS-4 characters cv wrote for it (chars, into out) and
    // before it (seen). Default: not searched yet.
    struct located_cursor {
        const char *ch = nullptr;
        const char *next = nullptr;
        size_t seen = 0;
        size_t chars = 0;
        char out[GI_INC_LIST_CAPACITY * 4];
    };
    located locate(const origin &where, const char *data, const char *start, size_t consumed, size_t index,
                   located_cursor &at);
    void write_escapes(const located &ch);
    const char *unwritable_pair(const char *p, const char *end);
    bool output_writes_every_pair();
    failure lacking_at(const std::string &what, uint64_t offset) const;

    gi_host_conv *cv_;
    std::string source_;
    std::string decode_from_;
    iconv_t decoder_ = reinterpret_cast<iconv_t>(-1);
    // offset_of's decoding of the span it was last asked about (origin's
    // base, source and len): decoded UCS-4 bytes of it so far, from the
    // first read input bytes, with cd.
    struct span_decoding {
        uint64_t base = 0;
        const char *source = nullptr;
        size_t len = 0;
        size_t decoded = 0;
        size_t read = 0;
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
    };
    mutable span_decoding span_decoding_;
    size_t decode_unit_ = 1;  // bytes skipped for one byte sequence the C library cannot decode
    size_t unit_;
    illegal_action illegal_;
    chained_output *chained_;
    std::unique_ptr<output_buffer> staging_;  // what cv wrote for chained_
    output_buffer &final_;
    output_buffer &out_;                      // where cv writes: staging_ or final_
    progress *meter_;
    std::string name_;
    std::vector<char> in_;
    std::vector<char> ucs4_;
    counts counts_;
    std::string stop_target_;  // empty: characters the output lacks do not stop the conversion
    bool always_search_ = false;
    const char *search_end_ = nullptr;  // while feeding a character at a time: up to here
    bool drop_noted_ = false;
    bool escape_unmappable_ = false;
    bool takes_back_ = true;
    bool keeps_pairs_ = false;
    std::optional<bool> every_pair_written_;  // output_writes_every_pair, once asked
    std::string held_letter_;  // keeps_pairs_: the letter cv holds from the last call kept, if any
};

} // namespace big5conv

#endif
