#include "tools/text_converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"
#include "tools/big5_variants.h"
#include "tools/char_boundary.h"
#include "tools/failure.h"

namespace big5conv {

namespace {

// Bytes asked of each read.
constexpr size_t read_size = BIG5CONV_BUFFER_SIZE;
// Room for the incomplete character that a read ended in, carried over to
// the next read.
constexpr size_t carry_max = 64;
// The engine assembles at most GI_INC_LIST_CAPACITY target characters for
// one input character; 4 bytes each covers every multibyte target.
constexpr size_t max_output_per_char = GI_INC_LIST_CAPACITY * 4;
// What a character of the source's unit (a byte, or 4 for UCS-4) becomes
// at most in ordinary text: a byte of UTF-8 or Big5 a UCS-4 character, a
// UCS-4 character 4 bytes of UTF-8. Escapes and transliterations take more.
constexpr size_t ordinary_output_per_unit = 4;
// A single character's output larger than this is a broken module.
constexpr size_t max_output_buffer = size_t(1) << 24;

constexpr size_t failed = static_cast<size_t>(-1);

std::string at_offset(uint64_t offset) { return "byte offset " + std::to_string(offset); }

// The value of the UCS-4LE character at c.
uint32_t ucs4_value(const char *c)
{
    const auto *u = reinterpret_cast<const unsigned char *>(c);
    return u[0] | u[1] << 8 | u[2] << 16 | static_cast<uint32_t>(u[3]) << 24;
}

#ifdef BIG5CONV_INPUT_FAULTS
// For the test of a file that shrinks while one thread reads it: with the
// environment variable BIG5CONV_TEST_INPUT_FAULT set to "shrink", the file
// open as fd is cut to `length` bytes. Only the tests build this in.
void inject_read_fault(int fd, off_t length)
{
    const char *what = std::getenv("BIG5CONV_TEST_INPUT_FAULT");
    if (what == nullptr || std::strcmp(what, "shrink") != 0) return;
    const int w = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC);
    if (w < 0 || ftruncate(w, length) != 0) std::abort();
    close(w);
}
#endif

} // namespace

failure incomplete_at_end(const std::string &name, uint64_t offset)
{
    return failure(name + ": incomplete character at end of input, at " + at_offset(offset));
}

failure shrunk(const std::string &name) { return failure(name + ": the file became shorter while it was read"); }

// Where the bytes handed to the module came from, to report the input
// offset of an error: either the input itself, from offset base on, or UCS-4
// that the C library decoded from the len input bytes at source, which
// start at input offset base.
struct text_converter::origin {
    uint64_t base;
    const char *source = nullptr;
    size_t len = 0;
};

namespace {

// The bytes that one byte sequence the C library cannot decode is taken to
// be, so that the text after it is read in step: a code unit of the code
// set.
size_t code_unit_of(const std::string &code_set)
{
    std::string upper;
    for (char c : code_set) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char *prefix : {"UTF-16", "UTF16", "UCS-2", "UCS2", "UNICODE"})
        if (upper.rfind(prefix, 0) == 0) return 2;
    for (const char *prefix : {"UTF-32", "UTF32", "UCS-4", "UCS4", "WCHAR_T"})
        if (upper.rfind(prefix, 0) == 0) return 4;
    return 1;
}

} // namespace

text_converter::text_converter(gi_host_conv *cv, const std::string &source, const std::string &decode_from,
                               illegal_action illegal, output_buffer &out, progress *meter,
                               chained_output *chained)
    : cv_(cv), source_(source), decode_from_(decode_from), decode_unit_(code_unit_of(decode_from)),
      unit_(code_unit_of(source) == 4 ? 4 : 1), illegal_(illegal), chained_(chained),
      staging_(chained != nullptr ? std::make_unique<output_buffer>(out.capacity()) : nullptr), final_(out),
      out_(chained != nullptr ? *staging_ : out), meter_(meter),
      in_(read_size + carry_max), ucs4_(decode_from.empty() ? 0 : 4 * (read_size + carry_max))
{
    // Restoring escapes, cv holds the start of one from one call to the
    // next; a module that tells no flags may hold anything.
    int flags = 0;
    if (cv != nullptr &&
        (gi_host_ctl(cv, CTL_GET_FLAGS, &flags) != 0 || (flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) != 0))
        holds_characters();
    if (!decode_from.empty()) {
        decoder_ = iconv_open("UCS-4LE", decode_from.c_str());
        if (!decoding())
            throw failure("the C library cannot decode " + decode_from + ": " + std::strerror(errno));
    }
}

text_converter::~text_converter()
{
    if (decoding()) iconv_close(decoder_);
    if (span_decoding_.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(span_decoding_.cd);
}

// The input offset of the character that starts `consumed` bytes into what
// came from `where`. For decoded UCS-4 that is found by decoding the span
// again with a fresh state, up to that character: exact for the code sets
// whose characters decode alike wherever they stand (a decoder that keeps a
// byte order or shift state from earlier text may be a few bytes off after
// the first span). The decoding goes on from where the last question about
// the same span left it, so that the offsets of many characters of a span,
// in order, take one pass over it.
uint64_t text_converter::offset_of(const origin &where, size_t consumed) const
{
    if (where.source == nullptr) return where.base + consumed;
    if (consumed < 4) return where.base; // the first character of the span (and no empty buffer for iconv)
    span_decoding &d = span_decoding_;
    if (d.cd == reinterpret_cast<iconv_t>(-1)) d.cd = iconv_open("UCS-4LE", decode_from_.c_str());
    if (d.cd == reinterpret_cast<iconv_t>(-1)) return where.base;
    const size_t want = consumed - consumed % 4;
    if (d.source != where.source || d.base != where.base || d.len != where.len || want < d.decoded) {
        iconv(d.cd, nullptr, nullptr, nullptr, nullptr);
        d = span_decoding{where.base, where.source, where.len, 0, 0, d.cd};
    }
    // The input is offered a window at a time, 16 bytes for each character
    // wanted and a margin, widened where no character fits in it: the C
    // library decodes all it is offered into a buffer of its own before it
    // finds that the room is full, which for a few characters of a long
    // span costs the whole span.
    char sink[4096];
    for (size_t window = 4 * (want - d.decoded) + 64; d.decoded < want;) {
        char *p = const_cast<char *>(where.source) + d.read;
        const size_t rest = where.len - d.read;
        size_t left = std::min(rest, window);
        char *o = sink;
        size_t room = std::min(sizeof sink, want - d.decoded);
        iconv(d.cd, &p, &left, &o, &room); // stops when the room is full, after exactly that many characters
        const size_t produced = static_cast<size_t>(o - sink);
        const size_t advanced = static_cast<size_t>(p - where.source) - d.read;
        d.read += advanced;
        d.decoded += produced;
        if (produced == 0 && advanced == 0) {
            if (window >= rest) break; // illegal input or the end of the span
            window *= 2;
        }
    }
    return where.base + static_cast<uint64_t>(d.read);
}

// The characters the module transliterated since this was last asked (0
// from a module that cannot tell).
uint64_t text_converter::take_transliterated()
{
    int n = 0;
    return cv_ != nullptr && gi_host_ctl(cv_, GI_CTL_TAKE_TRANSLITERATED, &n) == 0 && n > 0 ? static_cast<uint64_t>(n) : 0;
}

// Hands len bytes to the module, in slices: a call that ends in E2BIG,
// EILSEQ or EINVAL returns no count, so a slice of characters that may
// count must not end that way. A slice ends after a whole character where
// the source's characters are known, and otherwise grows while it ends
// inside one; bytes with no such end go to the module whole (slice_at). A
// call that stops in front of a character whose output does not fit, or
// of illegal input, is taken back, and the whole characters before it fed
// again alone. Returns the bytes of an incomplete character left at the
// end; unless `last`, the bytes at the end that may begin a character are
// left for the next call, unconverted.
size_t text_converter::feed(const char *data, size_t len, const origin &where, bool last)
{
    const char *p = data;
    size_t left = len;
    // More than one unit while the last slice, from grown_at, ended inside a
    // character; a slice from anywhere else starts again at one unit (else
    // a character-at-a-time search would take the illegal bytes in front of
    // the character it looks for into the slice that names it).
    size_t at_least = unit_;
    const char *grown_at = nullptr;
    const char *again = nullptr;  // the end of a slice taken back, fed again as it is
    const char *taken_back_at = nullptr;  // where the last call taken back stopped
    while (left > 0) {
        if (out_.room() < out_.capacity() / 2) out_.flush();
        if (search_end_ != nullptr && p >= search_end_) search_end_ = nullptr;
        const size_t slice = again != nullptr ? static_cast<size_t>(again - p)
                                              : slice_at(p, left, p == grown_at ? at_least : unit_, last);
        const bool fed_again = std::exchange(again, nullptr) != nullptr;
        const char *start = p;
        size_t in_left = slice;
        char *o = out_.pos();
        char *const mark = o;
        size_t room = out_.room();
        const size_t r = module_call(&p, &in_left, &o, &room);
        const int err = errno;
        const uint64_t transliterated = take_transliterated();
        const bool stopped = r == failed && (err == E2BIG || err == EILSEQ || err == EINVAL);
        const size_t whole = stopped && takes_back_ && !fed_again && p != taken_back_at
                                 ? whole_characters(source_, reinterpret_cast<const unsigned char *>(start),
                                                    static_cast<size_t>(p - start))
                                 : 0;
        if (whole != 0) {
            // The call converted characters, then stopped in front of one
            // whose output did not fit, that is illegal or that the text
            // cuts: their count is lost with the call's. The output is
            // taken back and the whole characters before it fed again
            // alone, which gives it (a byte that the one it stopped at made
            // an illegal sequence is then fed with that one; there is no
            // count of illegal input).
            take_back(mark);
            again = start + whole;
            taken_back_at = p;
            p = start;
            continue;
        }
        out_.advance_to(o);
        if (chained_ != nullptr) pass_on(where, data, start, static_cast<size_t>(p - start), mark);
        const size_t consumed = static_cast<size_t>(p - start);
        left -= consumed;
        if (r != failed && r > 0 && !stop_target_.empty()) {
            // A character the output lacks: the one it stands for, fed
            // again alone, is the one to report.
            if (searching()) throw unmappable_at(where, data, start, consumed);
            take_back(mark);
            search_end_ = start + consumed;
            grown_at = nullptr; // the search starts from one unit
            p = start;
            left += consumed;
            continue;
        }
        if (keeps_pairs_ && consumed > 0) note_held_letter(start, consumed);
        if (r != failed) {
            counts_.nonidentical_bytes += r;
            counts_.transliterated += transliterated;
            continue;
        }
        switch (err) {
        case E2BIG:
            if (consumed > 0 || out_.used() > 0) {
                out_.flush();
            } else if (out_.capacity() < max_output_buffer) {
                out_.grow();
            } else {
                throw failure(name_ + ": the output of one character at " +
                              at_offset(offset_of(where, static_cast<size_t>(p - data))) + " is too large");
            }
            break;
        case EINVAL:
            if (slice == left + consumed) return left; // the input ends inside the character
            at_least = in_left + 1;
            grown_at = p;
            break;
        case EILSEQ: {
            if (drop_noted_ && drop_from_now_on()) break;
            const uint64_t offset = offset_of(where, static_cast<size_t>(p - data));
            const size_t bad = std::min(left, unit_);
            const std::string hint = illegal_ == illegal_action::fail ? variant_hint(source_, p, left, offset) : "";
            feed_replacement(p, bad, offset, hint.empty() ? "" : ": " + hint);
            p += bad;
            left -= bad;
            break;
        }
        default:
            throw io_failure(name_,
                             "conversion failed at " + at_offset(offset_of(where, static_cast<size_t>(p - data))), err);
        }
    }
    return 0;
}

// The bytes from p (of left) for the next call: a character at a time
// while searching; else what the output buffer's room holds, as ordinary
// text where a call whose output outgrows it can be taken back, else
// whatever the characters become; at least at_least, and cut after a whole
// character (unless the slice is the end of the last text).
size_t text_converter::slice_at(const char *p, size_t left, size_t at_least, bool last) const
{
    const size_t per_unit = takes_back_ ? ordinary_output_per_unit : max_output_per_char;
    const size_t fit = searching() ? unit_ : std::max<size_t>(1, out_.room() / per_unit) * unit_;
    const size_t want = std::min(left, std::max(fit, at_least));
    if (last && want == left) return left;
    // Where the bytes hold no end of a whole character (a run of bytes that
    // never complete one, or the start of one the next read completes), the
    // module gets them all: it takes every illegal sequence as its flags
    // say, none of which it counts, and stops with EINVAL at the start of
    // the character it waits for.
    const size_t whole = whole_characters(source_, reinterpret_cast<const unsigned char *>(p), want);
    return whole != 0 ? whole : want;
}

// Takes back what cv wrote from mark on and starts cv again, so that the
// text it converted after mark can be fed to it again.
void text_converter::take_back(char *mark)
{
    if (cv_ != nullptr) {
        char sink[max_output_per_char];
        char *o = sink;
        size_t room = sizeof sink;
        gi_host_iconv(cv_, nullptr, nullptr, &o, &room);
        // cv held a letter when the call began: it waits again for what
        // follows (and writes nothing yet).
        if (!held_letter_.empty()) {
            const char *in = held_letter_.data();
            size_t left = held_letter_.size();
            o = sink;
            room = sizeof sink;
            gi_host_iconv(cv_, &in, &left, &o, &room);
        }
    }
    out_.advance_to(mark);
}

// After a call kept, of the consumed bytes at start: the letter cv holds
// now, if they end with one.
void text_converter::note_held_letter(const char *start, size_t consumed)
{
    const auto *p = reinterpret_cast<const unsigned char *>(start);
    if (!ends_with_pair_letter(source_, p, consumed)) {
        held_letter_.clear();
        return;
    }
    const size_t len = source_ == "UTF-8" ? 2 : 4;
    held_letter_.assign(start + consumed - len, len);
}

namespace {

// The character of the len bytes at p, of code set `code_set`, as U+XXXX
// where it is UCS-4LE or UTF-8, else as its bytes in hexadecimal.
std::string character_name(const std::string &code_set, const unsigned char *p, size_t len)
{
    uint32_t cp = 0;
    bool known = false;
    if (code_set == "UCS-4LE" && len == 4) {
        cp = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        known = true;
    } else if (code_set == "UTF-8" && len >= 1 && len <= 4 && len == boundary::utf8_length(p[0])) {
        cp = len == 1 ? p[0] : p[0] & (0x7F >> len);
        for (size_t i = 1; i < len; ++i) cp = cp << 6 | (p[i] & 0x3F);
        known = true;
    }
    char buf[16];
    if (known) {
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
        return buf;
    }
    std::string bytes = "the bytes";
    for (size_t i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, " %02X", p[i]);
        bytes += buf;
    }
    return bytes;
}

} // namespace

failure text_converter::unmappable_at(const origin &where, const char *data, const char *start, size_t len) const
{
    const std::string code_set = where.source != nullptr ? "UCS-4LE" : source_;
    const std::string what = character_name(code_set, reinterpret_cast<const unsigned char *>(start), len);
    return lacking_at(what, offset_of(where, static_cast<size_t>(start - data)));
}

failure text_converter::lacking_at(const std::string &what, uint64_t offset) const
{
    const std::string &target = chained_ != nullptr ? chained_->target() : stop_target_;
    return failure(name_ + ": " + what + " at " + at_offset(offset) + " is not in " + target + " (-c drops it, -t " +
                   target + "//TRANSLIT transliterates it, --unmappable=replace writes \"?\")");
}

// The module drops illegal input from now on, and this is noted; false when
// it cannot be told to.
bool text_converter::drop_from_now_on()
{
    int flags = 0;
    if (cv_ == nullptr || gi_host_ctl(cv_, CTL_GET_FLAGS, &flags) != 0) return false;
    flags |= static_cast<int>(ILSEQ_DROP);
    if (gi_host_ctl(cv_, CTL_SET_FLAGS, &flags) != 0) return false;
    ++counts_.illegal_dropped;
    return true;
}

void text_converter::escape_unmappable()
{
    if (chained_ == nullptr) return;
    chained_->stop_at_lacking();
    escape_unmappable_ = true;
}

counts text_converter::totals() const
{
    counts n = counts_;
    if (chained_ != nullptr) {
        n.nonidentical_bytes += chained_->replaced() * unit_;
        n.transliterated += chained_->transliterated();
    }
    return n;
}

void text_converter::stop_at_unmappable(const std::string &target, bool hold_back)
{
    if (chained_ != nullptr) {
        chained_->stop_at_lacking();
        return;
    }
    stop_target_ = target;
    always_search_ = hold_back;
}

// Decodes the input with iconv(3) into UCS-4LE and hands each run of decoded
// characters to the module; what the C library cannot decode is handled as
// the illegal action says, a code unit at a time. Returns the bytes of an
// incomplete character left at the end.
size_t text_converter::decode(const char *data, size_t len, uint64_t base)
{
    char *p = const_cast<char *>(data);
    size_t left = len;
    while (left > 0) {
        const char *span = p;
        char *q = ucs4_.data();
        size_t room = ucs4_.size();
        const size_t r = iconv(decoder_, &p, &left, &q, &room);
        const int err = r == failed ? errno : 0;
        const size_t produced = static_cast<size_t>(q - ucs4_.data());
        counts_.units_read += produced / 4;
        if (produced > 0)
            feed(ucs4_.data(), produced,
                 origin{base + static_cast<uint64_t>(span - data), span, static_cast<size_t>(p - span)});
        if (err == 0 || err == E2BIG) continue;
        if (err == EINVAL) return left;
        const uint64_t offset = base + static_cast<uint64_t>(p - data);
        if (err != EILSEQ) throw io_failure(name_, "cannot decode " + decode_from_ + " at " + at_offset(offset), err);
        const size_t bad = std::min(left, decode_unit_);
        ++counts_.units_read;
        if (drop_noted_) ++counts_.illegal_dropped;
        feed_replacement(p, bad, offset, " (invalid " + decode_from_ + ")");
        p += bad;
        left -= bad;
    }
    return 0;
}

// What stands for len bytes of illegal input in the module's input:
// nothing, "?" or their "IL--" escapes, written in the module's source code
// set (ASCII, as UCS-4 characters where that is UCS-4). With hex
// restoration the module writes each escape as the byte it names, so that
// the bytes pass through unchanged.
void text_converter::feed_replacement(const char *bad, size_t len, uint64_t offset, const std::string &what)
{
    static const char hex[] = GI_HEX_DIGITS;
    std::string text;
    switch (illegal_) {
    case illegal_action::fail: throw failure(name_ + ": illegal input at " + at_offset(offset) + what);
    case illegal_action::drop: return;
    case illegal_action::replace: text = "?"; break;
    case illegal_action::hex:
        for (size_t i = 0; i < len; ++i) {
            const auto b = static_cast<unsigned char>(bad[i]);
            text += std::string(GI_ILLEGAL_ESCAPE_PREFIX) + hex[b >> 4] + hex[b & 0xF];
        }
        break;
    }
    std::string in;
    for (char c : text) in += unit_ == 4 ? std::string{c, '\0', '\0', '\0'} : std::string{c};
    feed(in.data(), in.size(), origin{offset});
}

void text_converter::convert(int fd, const std::string &name)
{
    // A regular file is read to the size it had here: a read that ends
    // before it finds the file cut short while it was read.
    struct stat st;
    const off_t start = lseek(fd, 0, SEEK_CUR);
    std::optional<uint64_t> size;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && start >= 0 && start <= st.st_size)
        size = static_cast<uint64_t>(st.st_size - start);
#ifdef BIG5CONV_INPUT_FAULTS
    // The file is cut to a little more than half after the first read.
    bool first = true;
    const auto read_fd = [&](char *buf, size_t len) {
        const ssize_t n = read(fd, buf, len);
        if (std::exchange(first, false) && size) inject_read_fault(fd, start + static_cast<off_t>(*size / 2 + 1000));
        return n;
    };
#else
    const auto read_fd = [fd](char *buf, size_t len) { return read(fd, buf, len); };
#endif
    convert(read_fd, name, size);
}

void text_converter::convert(const read_function &read_some, const std::string &name, std::optional<uint64_t> size)
{
    name_ = name;
    size_t have = 0;  // bytes in in_, the carried ones first
    uint64_t base = 0; // input offset of in_[0]
    for (;;) {
        const ssize_t n = read_some(in_.data() + have, read_size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw io_failure(name, "read error", errno);
        if (n == 0) break;
        if (meter_ != nullptr) meter_->advance(static_cast<uint64_t>(n));
        have += static_cast<size_t>(n);
        size_t rest;
        if (decoding()) {
            rest = decode(in_.data(), have, base);
        } else {
            const size_t whole = have - have % unit_;
            const size_t unfed = feed(in_.data(), whole, origin{base}, false);
            counts_.units_read += (whole - unfed) / unit_;
            rest = unfed + (have - whole);
        }
        if (rest > carry_max)
            throw failure(name + ": incomplete character longer than " + std::to_string(carry_max) + " bytes at " +
                          at_offset(base + have - rest));
        std::memmove(in_.data(), in_.data() + have - rest, rest);
        base += have - rest;
        have = rest;
    }
    if (size && base + have < *size) throw shrunk(name);
    // What a read left for the next one is the end of the text now: the
    // module says whether it is a cut character or illegal input.
    if (have > 0 && !decoding()) {
        const size_t whole = have - have % unit_;
        const size_t unfed = feed(in_.data(), whole, origin{base});
        counts_.units_read += (whole - unfed) / unit_;
        base += whole - unfed;
        have -= whole - unfed;
    }
    if (have > 0) throw incomplete_at_end(name, base);
    end_text();
}

void text_converter::convert_block(const char *data, size_t len, const std::string &name, uint64_t base)
{
    name_ = name;
    if (decoding()) {
        if (const size_t rest = decode(data, len, base); rest != 0) throw incomplete_at_end(name, base + len - rest);
    } else {
        if (const size_t unfed = feed(data, len, origin{base}); unfed != 0)
            throw incomplete_at_end(name, base + len - unfed);
        counts_.units_read += len / unit_;
    }
    end_text();
}

void text_converter::end_text()
{
    held_letter_.clear();
    for (;;) {
        char *o = out_.pos();
        size_t room = out_.room();
        const size_t r = cv_ != nullptr ? gi_host_iconv(cv_, nullptr, nullptr, &o, &room) : 0;
        const int err = errno;
        out_.advance_to(o);
        if (chained_ != nullptr) pass_on(origin{0}, nullptr, nullptr, 0, out_.pos() - out_.used());
        if (r != failed) break;
        if (err != E2BIG) throw io_failure(name_, "cannot end the text", err);
        if (out_.used() > 0)
            out_.flush();
        else
            out_.grow();
    }
    if (chained_ != nullptr) chained_->end(final_);
    if (decoding()) iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
}

// The call of cv, or where there is none a copy of the whole UCS-4
// characters that fit (the C library's decoder then is the first half, or
// the input is UCS-4LE), up to one that is illegal in UCS-4LE as our
// modules read it: a surrogate, U+FFFE, U+FFFF or a value above 0x7FFFFFFF.
size_t text_converter::module_call(const char **in, size_t *left, char **o, size_t *room)
{
    if (cv_ != nullptr) return gi_host_iconv(cv_, in, left, o, room);
    size_t n = std::min(*left, *room) / 4 * 4;
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t c = ucs4_value(*in + i);
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x7FFFFFFF) {
            n = i;
            break;
        }
    }
    if (n == 0) {
        errno = *left < 4 ? EINVAL : *room < 4 ? E2BIG : EILSEQ;
        return failed;
    }
    std::memcpy(*o, *in, n);
    *in += n;
    *left -= n;
    *o += n;
    *room -= n;
    return 0;
}

// Hands what cv just wrote (from mark on) to the second half of the chain;
// where a character that the output lacks stops the text, the failure names
// it and the input offset of the character it came from, of the consumed
// bytes at start; where such characters are escaped, their escapes take
// their place and the rest follows.
void text_converter::pass_on(const origin &where, const char *data, const char *start, size_t consumed, char *mark)
{
    const char *const end = out_.pos();
    // A code that reads as two characters (BIG5-HKSCS's letters with a
    // mark) is escaped once, where the first one the output lacks stands;
    // escaped, nothing of it is written, though the output has the letter.
    uint64_t escaped_at = UINT64_MAX;
    located_cursor cursor;
    const bool whole_pairs =
        data != nullptr && escape_unmappable_ && reads_pairs(source_) && !output_writes_every_pair();
    for (const char *ucs4 = mark;;) {
        const char *const pair = whole_pairs ? unwritable_pair(ucs4, end) : end;
        size_t index = chained_->encode(ucs4, static_cast<size_t>(pair - ucs4), final_);
        size_t chars = 1;
        if (index == chained_output::none) {
            if (pair == end) break;
            index = static_cast<size_t>(pair - ucs4) / 4;
            chars = 2;
        }
        const size_t at = static_cast<size_t>(ucs4 - mark) / 4 + index;
        located ch;
        if (data != nullptr) {
            ch = locate(where, data, start, consumed, at, cursor);
        } else { // held back by cv until the end of the text
            ch.bytes = mark + 4 * at;
            ch.len = 4;
            ch.cp = ucs4_value(ch.bytes);
        }
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch.cp));
        if (!escape_unmappable_) throw lacking_at(name, ch.offset);
        if (data == nullptr || ch.offset != escaped_at) write_escapes(ch);
        if (data != nullptr) escaped_at = ch.offset;
        ucs4 = mark + 4 * (at + chars);
    }
    out_.advance_to(mark);
}

// Whether the chained output writes each letter and mark that one code of
// the input stands for (then none need to be looked for): UTF-16 does,
// ISO-8859-1 does not. Asked once.
bool text_converter::output_writes_every_pair()
{
    if (!every_pair_written_) {
        bool all = true;
        for (const uint32_t letter : pair_letters)
            for (const uint32_t mark : pair_marks) {
                char pair[8];
                for (int i = 0; i < 4; ++i) {
                    pair[i] = static_cast<char>(letter >> (8 * i) & 0xFF);
                    pair[4 + i] = static_cast<char>(mark >> (8 * i) & 0xFF);
                }
                all = all && chained_->writes_whole(pair, sizeof pair);
            }
        every_pair_written_ = all;
    }
    return *every_pair_written_;
}

// The first letter and mark of one code in the UCS-4LE from p (a character's
// start) to end that the output cannot write whole, else end. A mark's
// second byte is 03, which memchr finds fast and Chinese text seldom has.
const char *text_converter::unwritable_pair(const char *p, const char *end)
{
    constexpr size_t mark_byte = 5; // of a letter and its mark, the mark's 03
    for (const char *q = p + mark_byte; end - q >= 3; ++q) {
        q = static_cast<const char *>(std::memchr(q, 0x03, static_cast<size_t>(end - q)));
        if (q == nullptr || end - q < 3) break;
        const char *const pair = q - mark_byte;
        if (static_cast<size_t>(pair - p) % 4 == 0 && is_pair(reinterpret_cast<const unsigned char *>(pair)) &&
            !chained_->writes_whole(pair, 8))
            return pair;
    }
    return end;
}

// The "NI--" escapes of a character's input bytes, encoded into the output.
void text_converter::write_escapes(const located &ch)
{
    static const char hex[] = GI_HEX_DIGITS;
    std::string text;
    for (size_t i = 0; i < ch.len; ++i) {
        const auto b = static_cast<unsigned char>(ch.bytes[i]);
        for (const char c : std::string(GI_NON_ID_ESCAPE_PREFIX) + hex[b >> 4] + hex[b & 0xF])
            text += std::string{c, '\0', '\0', '\0'};
    }
    if (chained_->encode(text.data(), text.size(), final_) != chained_output::none)
        throw failure(name_ + ": the escapes of the character at " + at_offset(ch.offset) + " are not in " +
                      chained_->target());
    counts_.nonidentical_bytes += unit_ == 4 ? 4 : ch.len;
}

// The character whose output is UCS-4 character `index` of what cv wrote
// for the consumed bytes at start: its input offset and bytes and its code
// point. cv, reset, is fed them again a character at a time, from where the
// last search of the same span (`at`) stopped when index lies at or beyond
// it, so that finding every character of a span takes one pass over it.
text_converter::located text_converter::locate(const origin &where, const char *data, const char *start,
                                               size_t consumed, size_t index, located_cursor &at)
{
    // The input bytes from the character at x (of what came from where)
    // to the one at next.
    const auto span = [&](size_t x, size_t next, uint32_t cp) {
        located ch;
        ch.offset = offset_of(where, x);
        const uint64_t after = offset_of(where, next);
        ch.bytes = (where.source != nullptr ? where.source : data) + (ch.offset - where.base);
        ch.len = static_cast<size_t>(after > ch.offset ? after - ch.offset : 0);
        ch.cp = cp;
        return ch;
    };
    const auto found = [&] {
        return span(static_cast<size_t>(at.ch - data), static_cast<size_t>(at.next - data),
                    ucs4_value(at.out + 4 * (index - at.seen)));
    };
    const size_t from = static_cast<size_t>(start - data);
    if (cv_ == nullptr) return span(from + 4 * index, from + 4 * (index + 1), ucs4_value(start + 4 * index));
    if (at.ch != nullptr && index >= at.seen && index < at.seen + at.chars) return found();
    char *o = at.out;
    size_t room = sizeof at.out;
    if (at.ch == nullptr || index < at.seen) {
        gi_host_iconv(cv_, nullptr, nullptr, &o, &room);
        at = located_cursor{};
        at.next = start;
    }
    const char *const end = start + consumed;
    size_t seen = at.seen + at.chars;
    for (const char *ch = at.next; ch < end;) {
        const char *p = ch;
        for (size_t n = 1;; ++n) {
            size_t left = n;
            o = at.out;
            room = sizeof at.out;
            const size_t r = gi_host_iconv(cv_, &p, &left, &o, &room);
            if (r == failed && errno == EINVAL && n < static_cast<size_t>(end - ch)) continue;
            break;
        }
        const size_t chars = static_cast<size_t>(o - at.out) / 4;
        at.ch = ch;
        at.next = p;
        at.seen = seen;
        at.chars = chars;
        if (seen + chars > index) return found();
        seen += chars;
        if (p == ch) break;
        ch = p;
    }
    at = located_cursor{};
    return span(from, from, 0);
}

} // namespace big5conv
