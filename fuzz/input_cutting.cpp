// The converter's reading of its input: the text read in reads of any size
// (short reads cut it anywhere, inside a character or a run of illegal
// bytes), and the parts -j cuts it into at a part size of any step, each
// converted as a text of its own, as the converter's own code does it
// (text_converter, cut_into_parts), through the modules that read Big5,
// CP950, UTF-8 and UCS-4LE, with any of the converter's flags.
//
// Both must give what one call over the whole text with ample room plus the
// reset call gives: the output, the non-identical count and the characters
// read on success; on illegal input or a text that ends inside a character,
// the output before it and the message with its byte offset.
//
// In the converter's default mode, where a character the output lacks stops
// the text (the modules drop it and count it), both must stop where feeding
// the module the fewest bytes it takes at each point first gives a count:
// the output before it and the message that names it.
//
// Input: module (1 byte), illegal action (1), unmappable action (1: bit 2
// the stopping mode, else the low bits), hex restoration (1), output buffer
// size (1), part step (1), text layout (1), number of read sizes (1) and
// each as u16, then the text: as it is, or with the layout's bit 0, 0xF5
// <count> <len> <len bytes> standing for those bytes repeated count * 4 + 1
// times.

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/harness_support.h"
#include "generic_iconv/generic_iconv.h"
#include "host/gi_host.h"
#include "tools/big5_variants.h"
#include "tools/failure.h"
#include "tools/output.h"
#include "tools/parts.h"
#include "tools/text_converter.h"

namespace fuzz {

namespace {

using big5conv::text_converter;

struct module_case {
    const char *from;
    const char *to;
    size_t unit;
};
constexpr module_case MODULES[] = {
    {"UTF-8", "BIG5", 1},
    {"BIG5", "UTF-8", 1},
    {"BIG5", "UCS-4LE", 1},
    {"UCS-4LE", "BIG5", 4},
    {"CP950", "UTF-8", 1},
};
constexpr unsigned ILLEGAL[] = {0, ILSEQ_DROP, STR_REPLACE_BAD, ILSEQ_TO_HEX};
constexpr unsigned UNMAPPABLE[] = {0, NONID_DROP, NONID_TO_HEX, NONID_TRANSLIT};
constexpr unsigned RESTORE[] = {0, ILSEQ_FROM_HEX, NONID_FROM_HEX, ILSEQ_FROM_HEX | NONID_FROM_HEX};
constexpr char NAME[] = "input";

struct conversion_deleter {
    void operator()(gi_host_conv *cv) const { gi_host_close(cv); }
};
using conversion = std::unique_ptr<gi_host_conv, conversion_deleter>;

// The modules, and the transliteration module they load, stay loaded for
// the whole process: a library that came and went with every conversion
// would leave the fuzzer's coverage counters pointing at unmapped memory.
void keep_loaded()
{
    static const bool loaded = [] {
        // CP950%UTF-8 and BIG5-HKSCS%UTF-8 also name the variant that has a
        // code in the message of a failure.
        for (const char *file : {"UTF-8%BIG5.so", "BIG5%UTF-8.so", "BIG5%UCS-4LE.so", "UCS-4LE%BIG5.so",
                                 "CP950%UTF-8.so", "BIG5-HKSCS%UTF-8.so"})
            FUZZ_CHECK(dlopen((std::string(GI_FUZZ_READING_DIR "/") + file).c_str(), RTLD_NOW) != nullptr, dlerror());
        return dlopen(GI_FUZZ_TRANSLIT_PATH, RTLD_NOW) != nullptr;
    }();
    (void)loaded;
}

conversion open(const module_case &m, unsigned flags)
{
    keep_loaded();
    conversion cv(gi_host_open(m.from, m.to, static_cast<int>(flags)));
    FUZZ_CHECK(cv != nullptr, std::string("cannot open ") + m.from + " to " + m.to + ": " + gi_host_last_error());
    return cv;
}

// What converting a text gave: the output (before the failure, if any),
// the failure's message, and on success the counts.
struct outcome {
    std::string out;
    std::string message;
    uint64_t nonidentical = 0;
    uint64_t units = 0;
};

std::string describe(const outcome &o)
{
    return std::to_string(o.out.size()) + " bytes, count " + std::to_string(o.nonidentical) + ", units " +
           std::to_string(o.units) + ", \"" + o.message + "\"";
}

void check_same(const outcome &got, const outcome &want, const char *what)
{
    FUZZ_CHECK(got.message == want.message && got.out == want.out &&
                   (!want.message.empty() || (got.nonidentical == want.nonidentical && got.units == want.units)),
               std::string(what) + ": " + describe(got) + " against one call: " + describe(want));
}

// One call over the whole text with ample room, then the reset call.
outcome one_call(const module_case &m, unsigned flags, const bytes &text)
{
    conversion cv = open(m, flags);
    std::string out(text.size() * 64 + 256, '\0');
    const char *p = reinterpret_cast<const char *>(text.data());
    size_t left = text.size();
    char *o = out.data();
    size_t room = out.size();
    const size_t r = gi_host_iconv(cv.get(), &p, &left, &o, &room);
    const int err = errno;
    outcome res;
    const uint64_t at = text.size() - left;
    if (r == static_cast<size_t>(-1)) {
        FUZZ_CHECK(err == EILSEQ || err == EINVAL, "one call failed with errno " + std::to_string(err));
        // The converter names the variant that has the code, if one has.
        const std::string hint = big5conv::variant_hint(m.from, p, left, at);
        res.message = err == EILSEQ ? std::string(NAME) + ": illegal input at byte offset " + std::to_string(at) +
                                          (hint.empty() ? "" : ": " + hint)
                                    : big5conv::incomplete_at_end(NAME, at).what();
    } else {
        FUZZ_CHECK(gi_host_iconv(cv.get(), nullptr, nullptr, &o, &room) == 0, "the reset call failed");
        res.nonidentical = r;
        res.units = text.size() / m.unit;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    res.out = std::move(out);
    return res;
}

// The character of the len bytes at p as the converter's message names it:
// U+XXXX for UCS-4LE and whole UTF-8, else its bytes.
std::string character_named(const module_case &m, const unsigned char *p, size_t len)
{
    uint32_t cp = 0;
    if (m.unit == 4 && len == 4) {
        cp = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    } else if (std::string(m.from) == "UTF-8" && len >= 1 && len <= 4 &&
               len == (p[0] < 0x80 ? 1u : p[0] >= 0xF0 ? 4u : p[0] >= 0xE0 ? 3u : p[0] >= 0xC0 ? 2u : 0u)) {
        cp = len == 1 ? p[0] : p[0] & (0x7F >> len);
        for (size_t i = 1; i < len; ++i) cp = cp << 6 | (p[i] & 0x3F);
    } else {
        std::string bytes = "the bytes";
        char byte[4];
        for (size_t i = 0; i < len; ++i) {
            std::snprintf(byte, sizeof byte, " %02X", p[i]);
            bytes += byte;
        }
        return bytes;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Where a character the output lacks stops the text: the text fed to the
// module the fewest bytes it takes at each point, up to the first call that
// counts a character (dropped, with NONID_DROP). Nothing where none counts
// before the end or a failure: then the one call says what the text gives.
std::optional<outcome> first_unmappable(const module_case &m, unsigned flags, const bytes &text)
{
    conversion cv = open(m, flags);
    std::string out(text.size() * 64 + 256, '\0');
    const char *p = reinterpret_cast<const char *>(text.data());
    const char *const end = p + text.size();
    char *o = out.data();
    size_t room = out.size();
    for (size_t n = 1; p < end;) {
        const char *const at = p;
        size_t left = std::min<size_t>(n, static_cast<size_t>(end - p));
        const size_t r = gi_host_iconv(cv.get(), &p, &left, &o, &room);
        if (r == static_cast<size_t>(-1)) {
            if (errno != EINVAL || at + n >= end) return std::nullopt;
            n = p == at ? n + 1 : 1;
            continue;
        }
        n = 1;
        if (r == 0) continue;
        outcome res;
        res.out.assign(out.data(), o);
        res.message = std::string(NAME) + ": " +
                      character_named(m, reinterpret_cast<const unsigned char *>(at), static_cast<size_t>(p - at)) +
                      " at byte offset " + std::to_string(at - reinterpret_cast<const char *>(text.data())) +
                      " is not in " + m.to + " (-c drops it, -t " + m.to + "//TRANSLIT transliterates it, " +
                      "--unmappable=replace writes \"?\")";
        return res;
    }
    return std::nullopt;
}

// Runs convert and records what it gave.
template <typename Convert>
outcome through_converter(size_t out_size, const Convert &convert)
{
    big5conv::output_buffer mem(out_size);
    outcome res;
    try {
        const big5conv::counts n = convert(mem);
        res.nonidentical = n.nonidentical_bytes;
        res.units = n.units_read;
    } catch (const big5conv::failure &e) {
        res.message = e.what();
    }
    res.out = mem.take_memory();
    return res;
}

// The text read as the converter reads a file, in reads of the given sizes
// in turn.
outcome in_reads(const module_case &m, unsigned flags, bool stop, const bytes &text, size_t out_size,
                 const std::vector<size_t> &reads)
{
    conversion cv = open(m, flags);
    return through_converter(out_size, [&](big5conv::output_buffer &mem) {
        text_converter converter(cv.get(), m.from, "", big5conv::illegal_action::fail, mem);
        if (stop) converter.stop_at_unmappable(m.to, (flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) != 0);
        size_t at = 0, k = 0;
        converter.convert(
            [&](char *buf, size_t len) -> ssize_t {
                const size_t n = std::min({len, text.size() - at, reads[k++ % reads.size()]});
                std::copy_n(text.begin() + static_cast<ptrdiff_t>(at), n, buf);
                at += n;
                return static_cast<ssize_t>(n);
            },
            NAME, text.size());
        return converter.totals();
    });
}

// The text cut as -j cuts a file, each part converted on a conversion of its
// own as a text of its own, in order, up to the first that fails.
outcome in_parts(const module_case &m, unsigned flags, bool stop, const bytes &text, size_t out_size, uint64_t step)
{
    const uint64_t whole = text.size() / m.unit * m.unit;
    const auto window = [&](uint64_t lo, size_t) { return reinterpret_cast<const char *>(text.data()) + lo; };
    const std::vector<big5conv::part> parts = big5conv::cut_into_parts(m.from, whole, step, window);
    uint64_t end = 0;
    for (const big5conv::part &p : parts) {
        FUZZ_CHECK(p.offset == end && p.offset + p.len <= p.seen && p.seen <= whole, "parts out of order");
        end = p.offset + p.len;
    }
    FUZZ_CHECK(end == whole, "the parts do not cover the text");
    return through_converter(out_size, [&](big5conv::output_buffer &mem) {
        big5conv::counts n;
        for (const big5conv::part &p : parts) {
            conversion cv = open(m, flags);
            text_converter converter(cv.get(), m.from, "", big5conv::illegal_action::fail, mem);
            if (stop) converter.stop_at_unmappable(m.to, false);
            converter.convert_block(reinterpret_cast<const char *>(text.data()) + p.offset, p.len, NAME, p.offset);
            n += converter.totals();
        }
        if (whole != text.size()) throw big5conv::incomplete_at_end(NAME, whole);
        return n;
    });
}

bytes expand(reader &in, bool repeats)
{
    bytes t;
    while (in.left() > 0) {
        const uint8_t b = in.u8();
        if (!repeats || b != 0xF5) {
            t.push_back(b);
            continue;
        }
        const size_t count = size_t(in.u8()) * 4 + 1;
        const bytes piece = in.take(in.u8() % 4 + 1);
        for (size_t i = 0; i < count && t.size() < (size_t(1) << 18); ++i) t.insert(t.end(), piece.begin(), piece.end());
    }
    return t;
}

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    reader in(data, size);
    const module_case &m = MODULES[in.u8() % std::size(MODULES)];
    const unsigned illegal = ILLEGAL[in.u8() % 4];
    const uint8_t unmappable = in.u8();
    const bool stop = (unmappable & 4) != 0;
    const unsigned flags = illegal | (stop ? NONID_DROP : UNMAPPABLE[unmappable % 4]) | RESTORE[in.u8() % 4];
    // The converter's output buffer is 4 reads; smaller ones make slices of
    // a few characters, down to one.
    const size_t out_size = size_t(32) << (in.u8() % 14);
    const uint64_t step = 16 + 4 * uint64_t(in.u8() % 64);
    const bool repeats = (in.u8() & 1) != 0;
    std::vector<size_t> reads(in.u8() % 16 + 1);
    for (size_t &r : reads) r = in.u16() % 4100 + 1;
    const bytes text = expand(in, repeats);

    outcome want = one_call(m, flags, text);
    if (stop) {
        if (std::optional<outcome> stopped = first_unmappable(m, flags, text))
            want = std::move(*stopped);
        else
            FUZZ_CHECK(!want.message.empty() || want.nonidentical == 0, "a count where no character counts alone");
    }
    check_same(in_reads(m, flags, stop, text, out_size, reads), want, "in reads");
    // -j is not used with hex restoration, which carries characters from
    // one part to the next.
    if ((flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) == 0)
        check_same(in_parts(m, flags, stop, text, out_size, step), want, "in parts");
    return 0;
}

} // namespace fuzz
