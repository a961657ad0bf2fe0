#include "tools/text_converter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"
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
// A single character's output larger than this is a broken module.
constexpr size_t max_output_buffer = size_t(1) << 24;

constexpr size_t failed = static_cast<size_t>(-1);

std::string at_offset(uint64_t offset) { return "byte offset " + std::to_string(offset); }

} // namespace

failure incomplete_at_end(const std::string &name, uint64_t offset)
{
    return failure(name + ": incomplete character at end of input, at " + at_offset(offset));
}

// Where the bytes handed to the module came from, to report the input
// offset of an error: either the input itself, from offset base on, or UCS-4
// decoded from the UTF-8 at utf8, which starts at input offset base.
struct text_converter::origin {
    uint64_t base;
    const char *utf8;

    uint64_t offset_of(size_t consumed) const
    {
        if (utf8 == nullptr) return base + consumed;
        // Each UTF-8 character became one UCS-4 character: find the start of
        // character consumed / 4.
        const size_t k = consumed / 4;
        size_t i = 0;
        for (size_t seen = 0;; ++i)
            if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == k) break;
        return base + i;
    }
};

text_converter::text_converter(gi_host_conv *cv, bool utf8, size_t unit, illegal_action illegal,
                               output_buffer &out, progress *meter)
    : cv_(cv), unit_(unit), illegal_(illegal), out_(out), meter_(meter), in_(read_size + carry_max),
      ucs4_(utf8 ? 4 * (read_size + carry_max) : 0)
{
    if (utf8) {
        utf8_ = iconv_open("UCS-4LE", "UTF-8");
        if (utf8_ == reinterpret_cast<iconv_t>(-1))
            throw failure(std::string("the C library cannot decode UTF-8: ") + std::strerror(errno));
    }
}

text_converter::~text_converter()
{
    if (utf8_ != reinterpret_cast<iconv_t>(-1)) iconv_close(utf8_);
}

// The characters the module transliterated since this was last asked (0
// from a module that cannot tell).
uint64_t text_converter::take_transliterated()
{
    int n = 0;
    return gi_host_ctl(cv_, CTL_TAKE_TRANSLITERATED, &n) == 0 && n > 0 ? static_cast<uint64_t>(n) : 0;
}

// Hands len bytes to the module, in slices small enough that their output
// fits into the output buffer: a call that ends in E2BIG returns no count,
// so a slice of several characters must not end that way. Returns the bytes
// of an incomplete character left at the end.
size_t text_converter::feed(const char *data, size_t len, const origin &where)
{
    const char *p = data;
    size_t left = len;
    while (left > 0) {
        if (out_.room() < out_.capacity() / 2) out_.flush();
        size_t slice = left;
        if (unit_ == 4) slice = std::min(left, std::max<size_t>(1, out_.room() / max_output_per_char) * 4);
        const char *start = p;
        size_t in_left = slice;
        char *o = out_.pos();
        size_t room = out_.room();
        const size_t r = gi_host_iconv(cv_, &p, &in_left, &o, &room);
        const int err = errno;
        const uint64_t transliterated = take_transliterated();
        out_.advance_to(o);
        const size_t consumed = static_cast<size_t>(p - start);
        left -= consumed;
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
                              at_offset(where.offset_of(static_cast<size_t>(p - data))) + " is too large");
            }
            break;
        case EINVAL: return left;
        case EILSEQ:
            throw failure(name_ + ": illegal input at " + at_offset(where.offset_of(static_cast<size_t>(p - data))));
        default:
            throw io_failure(name_, "conversion failed at " + at_offset(where.offset_of(static_cast<size_t>(p - data))),
                             err);
        }
    }
    return 0;
}

// Decodes UTF-8 into UCS-4LE with iconv(3) and hands each run of decoded
// characters to the module; invalid UTF-8 is handled as the illegal action
// says. Returns the bytes of an incomplete character left at the end.
size_t text_converter::decode_utf8(const char *data, size_t len, uint64_t base)
{
    char *p = const_cast<char *>(data);
    size_t left = len;
    while (left > 0) {
        const char *span = p;
        char *q = ucs4_.data();
        size_t room = ucs4_.size();
        const size_t r = iconv(utf8_, &p, &left, &q, &room);
        const int err = r == failed ? errno : 0;
        const size_t produced = static_cast<size_t>(q - ucs4_.data());
        counts_.units_read += produced / 4;
        if (produced > 0) feed(ucs4_.data(), produced, origin{base + static_cast<uint64_t>(span - data), span});
        if (err == 0 || err == E2BIG) continue;
        if (err == EINVAL) return left;
        const uint64_t offset = base + static_cast<uint64_t>(p - data);
        if (err != EILSEQ) throw io_failure(name_, "cannot decode UTF-8 at " + at_offset(offset), err);
        ++counts_.units_read;
        feed_replacement(static_cast<unsigned char>(*p), offset);
        ++p;
        --left;
    }
    return 0;
}

// What stands for one byte of invalid UTF-8: nothing, "?" or its "IL--"
// escape, as UCS-4 characters for the module.
void text_converter::feed_replacement(unsigned char bad_byte, uint64_t offset)
{
    static const char hex[] = GI_HEX_DIGITS;
    std::string text;
    switch (illegal_) {
    case illegal_action::fail: throw failure(name_ + ": illegal input at " + at_offset(offset) + " (invalid UTF-8)");
    case illegal_action::drop: return;
    case illegal_action::replace: text = "?"; break;
    case illegal_action::hex: text = std::string(GI_ILLEGAL_ESCAPE_PREFIX) + hex[bad_byte >> 4] + hex[bad_byte & 0xF]; break;
    }
    std::string ucs4;
    for (char c : text) ucs4 += std::string{c, '\0', '\0', '\0'};
    feed(ucs4.data(), ucs4.size(), origin{offset, nullptr});
}

void text_converter::convert(int fd, const std::string &name)
{
    name_ = name;
    size_t have = 0;  // bytes in in_, the carried ones first
    uint64_t base = 0; // input offset of in_[0]
    for (;;) {
        const ssize_t n = read(fd, in_.data() + have, read_size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw io_failure(name, "read error", errno);
        if (n == 0) break;
        if (meter_ != nullptr) meter_->advance(static_cast<uint64_t>(n));
        have += static_cast<size_t>(n);
        size_t rest;
        if (utf8_ != reinterpret_cast<iconv_t>(-1)) {
            rest = decode_utf8(in_.data(), have, base);
        } else {
            const size_t whole = have - have % unit_;
            const size_t unfed = feed(in_.data(), whole, origin{base, nullptr});
            counts_.units_read += (whole - unfed) / unit_;
            rest = unfed + (have - whole);
        }
        if (rest > carry_max) throw failure(name + ": incomplete character longer than " + std::to_string(carry_max) + " bytes at " + at_offset(base + have - rest));
        std::memmove(in_.data(), in_.data() + have - rest, rest);
        base += have - rest;
        have = rest;
    }
    if (have > 0) throw incomplete_at_end(name, base);
    end_text();
}

void text_converter::convert_block(const char *data, size_t len, const std::string &name, uint64_t base)
{
    name_ = name;
    if (const size_t unfed = feed(data, len, origin{base, nullptr}); unfed != 0)
        throw incomplete_at_end(name, base + len - unfed);
    counts_.units_read += len / unit_;
    end_text();
}

void text_converter::end_text()
{
    for (;;) {
        char *o = out_.pos();
        size_t room = out_.room();
        const size_t r = gi_host_iconv(cv_, nullptr, nullptr, &o, &room);
        const int err = errno;
        out_.advance_to(o);
        if (r != failed) break;
        if (err != E2BIG) throw io_failure(name_, "cannot end the text", err);
        if (out_.used() > 0)
            out_.flush();
        else
            out_.grow();
    }
    if (utf8_ != reinterpret_cast<iconv_t>(-1)) iconv(utf8_, nullptr, nullptr, nullptr, nullptr);
}

} // namespace big5conv
