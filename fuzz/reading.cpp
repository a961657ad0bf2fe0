// The modules that read Big5, Big5-HKSCS or UTF-8 (BIG5%UCS-4LE, BIG5%UTF-8,
// UTF-8%BIG5 and the same of BIG5-HKSCS), loaded side by side as a host loads them, driven as a caller
// drives them: the input chooses the module, the flags, the pieces in which
// the text is fed (cut at any byte, inside a character or an escape), the
// output room of every call (down to none), and the text.
//
// Every call is checked on its own (checked_call). The whole run must equal
// the same text in one call with ample room and ended by a reset: output,
// the offsets of illegal input (a caller that meets it skips one byte and
// goes on), the incomplete tail and the non-identical count. The one-shot
// string conversion must equal the string-mode conversion it stands for.
// And text that converts without illegal input and with nothing
// non-identical comes back through the module of the other direction as it
// was (but for UTF-8 byte-order marks, which are read and not written).
//
// Input: module (1 byte), mode (1), flags (4), final reset room (1), number
// of calls (1), each call as [piece][room], string room (1), then the text.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/harness_support.h"
#include "fuzz/string_mode.h"
#include "generic_iconv/generic_iconv.h"
#include "encodings/big5/zh_TW.BIG5.h"
#include "tests/support/module_loader.h"

#ifndef GI_FUZZ_READING_DIR
#error "GI_FUZZ_READING_DIR must name the directory of the module copies"
#endif

namespace fuzz {

namespace {

constexpr uint8_t MODE_EXPANDED_TEXT = 0x01;

// The modules that read Big5, Big5-HKSCS or UTF-8, and the module of the
// other direction for each; the modules that convert UCS-4LE to Big5 or
// Big5-HKSCS are only ever the way back.
struct module_case {
    const char *file;
    const char *back;
    bool reads_utf8;
    bool writes_ucs4;
    bool hkscs;
};
constexpr module_case MODULES[] = {
    {"BIG5%UCS-4LE.so", "UCS-4LE%BIG5.so", false, true, false},
    {"BIG5%UTF-8.so", "UTF-8%BIG5.so", false, false, false},
    {"UTF-8%BIG5.so", "BIG5%UTF-8.so", true, false, false},
    {"BIG5-HKSCS%UCS-4LE.so", "UCS-4LE%BIG5-HKSCS.so", false, true, true},
    {"BIG5-HKSCS%UTF-8.so", "UTF-8%BIG5-HKSCS.so", false, false, true},
    {"UTF-8%BIG5-HKSCS.so", "BIG5-HKSCS%UTF-8.so", true, false, true},
};

// The copies stay loaded for the whole process, with the transliteration
// module they load: a library that came and went with every run would leave
// the fuzzer's coverage counters pointing at unmapped memory.
const test::module &loaded(const std::string &file)
{
    static void *const translit = dlopen(GI_FUZZ_TRANSLIT_PATH, RTLD_NOW);
    (void)translit;
    static std::vector<std::unique_ptr<test::module>> modules;
    static std::vector<std::string> files;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i] == file) return *modules[i];
    files.push_back(file);
    modules.push_back(std::make_unique<test::module>(GI_FUZZ_READING_DIR "/" + file));
    return *modules.back();
}

// A row of the Big5 table, chosen by k.
const big5_map_entry &table_row(uint16_t k)
{
    static const auto *rows =
        static_cast<const big5_map_entry *>(dlsym(loaded("UTF-8%BIG5.so").lib, "unicode_big5_tab"));
    return rows[k % UNICODE_BIG5_TAB_ROWS];
}

// A row of the Big5-HKSCS table {code, code point}, chosen by k.
const big5_map_entry &hkscs_row(uint16_t k)
{
    static constexpr big5_map_entry rows[] = {
#include "encodings/big5/hkscs_ucs_tab.inc"
    };
    return rows[k % std::size(rows)];
}

void append_utf8(bytes &b, uint32_t cp)
{
    const auto byte = [](uint32_t v) { return static_cast<unsigned char>(v); };
    if (cp < 0x80) {
        b.push_back(byte(cp));
    } else if (cp < 0x800) {
        b.insert(b.end(), {byte(0xC0 | cp >> 6), byte(0x80 | (cp & 0x3F))});
    } else if (cp < 0x10000) {
        b.insert(b.end(), {byte(0xE0 | cp >> 12), byte(0x80 | (cp >> 6 & 0x3F)), byte(0x80 | (cp & 0x3F))});
    } else {
        b.insert(b.end(), {byte(0xF0 | cp >> 18), byte(0x80 | (cp >> 12 & 0x3F)), byte(0x80 | (cp >> 6 & 0x3F)),
                           byte(0x80 | (cp & 0x3F))});
    }
}

// Byte sequences at the edges of each source: characters with and without a
// counterpart, the duplicated hanzi, codes without a row, cut and ill-formed
// sequences, and escape starts.
const std::vector<bytes> BIG5_PIECES = {
    {0xA1, 0x40}, {0xA4, 0x40}, {0xA4, 0x61}, {0xC9, 0x4A}, {0xDD, 0xFC}, {0xF9, 0xDC}, {0xF9, 0xDD},
    {0xA3, 0xC0}, {0xC7, 0xFD}, {0xFE, 0xFE}, {0xA4},       {0xA4, 0x0A}, {0xA4, 0x80}, {0x80},
    {0xA0},       {0xFF},       {0xA1, 0x7E}, {0xA1, 0xA1}, {'I', 'L', '-', '-'},       {'N', 'I', '-', '-', 'a', '4'},
};
const std::vector<bytes> UTF8_PIECES = {
    {0xEF, 0xBB, 0xBF}, {0xC3, 0xA9},       {0xE4, 0xB8, 0x80}, {0xE5, 0x85, 0x80}, {0xEF, 0xA8, 0x8C},
    {0xF0, 0x9F, 0x98, 0x80}, {0xED, 0xA0, 0x80}, {0xC0, 0xAF},  {0xE0, 0x80, 0x80}, {0xE4, 0xB8},
    {0xF4, 0x90, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, {0x80},        {0xFF},             {0xF0, 0x9F},
    {0xE2, 0x82, 0xAC}, {'I', 'L', '-', '-'}, {'N', 'I', '-', '-', 'e', '9'}, {0xC2, 0xA2},
};
// Big5-HKSCS's: the codes of a letter and a mark, the letters alone, rows
// beyond the BMP and below Big5's lead bytes, lead bytes without a
// character after them; and the same in UTF-8, the marks alone.
const std::vector<bytes> HKSCS_PIECES = {
    {0x88, 0x62}, {0x88, 0x64}, {0x88, 0xA3}, {0x88, 0xA5}, {0x88, 0x66}, {0x88, 0xA7}, {0x87, 0x45},
    {0x87, 0x7A}, {0x87, 0xDF}, {0x87, 0x40}, {0x87, 0x5C}, {0x87, 0xE0}, {0x86, 0x40}, {0xA3, 0xE1},
    {0xC8, 0x5C}, {0xFE, 0xFE}, {0x88},       {0xC6, 0xA1}, {'I', 'L', '-', '-'}, {0xA1, 0x40},
};
const std::vector<bytes> HKSCS_UTF8_PIECES = {
    {0xC3, 0x8A}, {0xC3, 0xAA}, {0xCC, 0x84}, {0xCC, 0x8C}, {0xCC, 0x81}, {0xF0, 0xA7, 0x89, 0xA7},
    {0xE3, 0xA1, 0xB5}, {0xF0, 0xA0, 0xAA, 0x8A}, {0xEF, 0xBB, 0xBF}, {0xE4, 0xB8, 0x80}, {0xF0, 0xA7},
    {0xC3}, {'N', 'I', '-', '-', 'c', 'a'}, {0xE2, 0x82, 0xAC},
};

// The text from its description: a byte below 0x80 is that ASCII
// character; 0x80-0xEF pick a piece of the source's edges; 0xF0 and two more
// bytes pick a row of the module's table, as the source writes it; anything
// else is itself, a raw byte.
bytes expand(reader &in, bool utf8, bool hkscs)
{
    const std::vector<bytes> &pieces =
        hkscs ? (utf8 ? HKSCS_UTF8_PIECES : HKSCS_PIECES) : utf8 ? UTF8_PIECES : BIG5_PIECES;
    bytes t;
    while (in.left() > 0) {
        const uint8_t b = in.u8();
        if (b < 0x80) {
            t.push_back(b);
        } else if (b < 0xF0) {
            const bytes &p = pieces[(b - 0x80) % pieces.size()];
            t.insert(t.end(), p.begin(), p.end());
        } else if (b == 0xF0) {
            const uint16_t k = in.u16();
            const big5_map_entry &row = hkscs ? hkscs_row(k) : table_row(k);
            const uint32_t cp = hkscs ? row.to_code : row.from_code;
            const uint32_t code = hkscs ? row.from_code : row.to_code;
            if (utf8) {
                append_utf8(t, cp);
            } else {
                t.push_back(static_cast<unsigned char>(code >> 8));
                t.push_back(static_cast<unsigned char>(code));
            }
        } else {
            t.push_back(b);
        }
    }
    return t;
}

size_t room_of(uint8_t b) { return b <= 64 ? b : b <= 250 ? static_cast<size_t>(b) * 4 : 8192; }
size_t piece_of(uint8_t b) { return b <= 128 ? b : static_cast<size_t>(b - 128) * 8; }
// Room in which any text of n bytes converts in one call: an escape of each
// byte, written as UCS-4.
size_t ample(size_t n) { return n * 24 + 64; }

// An open conversion, closed at the end of the scope.
class conversion {
public:
    conversion(const test::module &m, uint32_t flags, bool writes_ucs4)
        : m_(m), cd_(m.open_attr(static_cast<int>(flags), nullptr)), max_step_(writes_ucs4 ? 96 : 48)
    {
        FUZZ_CHECK(cd_ != GI_ICV_FAILED_HANDLE, "open failed");
    }
    ~conversion() { m_.close(cd_); }
    conversion(const conversion &) = delete;
    conversion &operator=(const conversion &) = delete;

    call_outcome convert(const bytes &in, size_t room)
    {
        call_outcome o = checked_call(
            [this](const char **ip, size_t *il, char **op, size_t *ol) { return m_.iconv(cd_, ip, il, op, ol); }, in,
            room, max_step_, 0, 1);
        const auto *st = static_cast<const conv_state *>(cd_);
        if (!o.failed()) FUZZ_CHECK(o.result == st->irrev_count, "the result is not the call's count");
        counted_ += st->irrev_count;
        return o;
    }

    // Ends the text: a reset with the given room, repeated with ample room
    // when it does not fit.
    bytes end_text(size_t room)
    {
        return checked_end_of_text([this](char **op, size_t *ol) { return m_.iconv(cd_, nullptr, nullptr, op, ol); },
                                   room);
    }

    size_t counted() const { return counted_; }

private:
    const test::module &m_;
    void *cd_;
    size_t max_step_;
    size_t counted_ = 0;
};

// The whole output of a caller's run and where it met illegal input.
struct run_result {
    bytes out;
    std::vector<size_t> illegal_at; // text offsets of the bytes skipped
    size_t unconsumed = 0;          // an incomplete last character left over
};

// What a call did to the caller's pending input: output kept, the consumed
// bytes gone, and one byte skipped after illegal input.
void take(const call_outcome &o, bytes &pending, size_t &offset, run_result &run)
{
    run.out.insert(run.out.end(), o.out.begin(), o.out.end());
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(o.consumed));
    offset += o.consumed;
    if (o.failed() && o.error == EILSEQ) {
        run.illegal_at.push_back(offset);
        pending.erase(pending.begin());
        ++offset;
    }
}

// Converts what is pending with ample room until it is used up, or only an
// incomplete character is left.
void drain(conversion &c, bytes &pending, size_t &offset, run_result &run)
{
    for (;;) {
        const call_outcome o = c.convert(pending, ample(pending.size()));
        FUZZ_CHECK(!o.failed() || o.error != E2BIG, "E2BIG with ample room");
        take(o, pending, offset, run);
        if (!o.failed() || o.error == EINVAL) return;
    }
}

// The text without its UTF-8 byte-order marks, which the reader skips.
bytes without_byte_order_marks(const bytes &t)
{
    bytes r;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i + 3 <= t.size() && t[i] == 0xEF && t[i + 1] == 0xBB && t[i + 2] == 0xBF) {
            i += 2;
            continue;
        }
        r.push_back(t[i]);
    }
    return r;
}

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    reader in(data, size);
    const module_case &mc = MODULES[in.u8() % std::size(MODULES)];
    const test::module &m = loaded(mc.file);
    const uint8_t mode = in.u8();
    const uint32_t flags = in.u32();
    const size_t final_room = room_of(in.u8());
    std::vector<std::pair<size_t, size_t>> plan;
    for (size_t n = in.u8() % 48; n > 0; --n) {
        const size_t piece = piece_of(in.u8());
        plan.emplace_back(piece, room_of(in.u8()));
    }
    const size_t string_room = room_of(in.u8());
    const bytes text = (mode & MODE_EXPANDED_TEXT) != 0 ? expand(in, mc.reads_utf8, mc.hkscs) : in.rest();

    // The caller's run, piece by piece.
    conversion c(m, flags, mc.writes_ucs4);
    run_result run;
    bytes pending;
    size_t fed = 0, offset = 0;
    for (const auto &[piece, room] : plan) {
        const size_t n = std::min(piece, text.size() - fed);
        pending.insert(pending.end(), text.begin() + static_cast<long>(fed), text.begin() + static_cast<long>(fed + n));
        fed += n;
        take(c.convert(pending, room), pending, offset, run);
    }
    pending.insert(pending.end(), text.begin() + static_cast<long>(fed), text.end());
    drain(c, pending, offset, run);
    run.unconsumed = pending.size();
    const bytes tail = c.end_text(final_room);
    run.out.insert(run.out.end(), tail.begin(), tail.end());

    // The same text in one call with ample room, ended by a reset.
    conversion whole(m, flags, mc.writes_ucs4);
    run_result ref;
    bytes all = text;
    size_t ref_offset = 0;
    drain(whole, all, ref_offset, ref);
    ref.unconsumed = all.size();
    const bytes ref_tail = whole.end_text(4096);
    ref.out.insert(ref.out.end(), ref_tail.begin(), ref_tail.end());
    FUZZ_CHECK(run.out == ref.out, "split output " + hex(run.out) + " differs from one call's " + hex(ref.out));
    FUZZ_CHECK(run.illegal_at == ref.illegal_at, "illegal input met at other offsets");
    FUZZ_CHECK(run.unconsumed == ref.unconsumed, "another incomplete tail");
    FUZZ_CHECK(c.counted() == whole.counted(), "the split calls count " + std::to_string(c.counted()) +
                                                   " non-identical bytes, one call " + std::to_string(whole.counted()));

    // The one-shot string conversion.
    const str_outcome one_shot = guarded(
        [&](const char *ia, size_t *il, char *oa, size_t *ol) {
            return m.iconvstr(ia, il, oa, ol, static_cast<int>(flags));
        },
        text, string_room, false);
    const str_outcome by_hand = guarded(
        [&](const char *ia, size_t *il, char *oa, size_t *ol) {
            return iconvstr_by_hand(m.open_attr, m.iconv, m.close, flags, ia, il, oa, ol);
        },
        text, string_room, false);
    FUZZ_CHECK(same(one_shot, by_hand),
               "one-shot " + describe(one_shot) + " vs conversion and reset " + describe(by_hand));

    // Back through the other direction.
    if (flags == 0 && ref.illegal_at.empty() && ref.unconsumed == 0 && whole.counted() == 0) {
        conversion back(loaded(mc.back), 0, false);
        run_result again;
        bytes out = ref.out;
        size_t back_offset = 0;
        drain(back, out, back_offset, again);
        const bytes back_tail = back.end_text(4096);
        again.out.insert(again.out.end(), back_tail.begin(), back_tail.end());
        const bytes expected = mc.reads_utf8 ? without_byte_order_marks(text) : text;
        FUZZ_CHECK(again.illegal_at.empty() && out.empty() && back.counted() == 0,
                   "the way back met illegal, cut or non-identical input in " + hex(ref.out));
        FUZZ_CHECK(again.out == expected, "the way back gives " + hex(again.out) + ", not " + hex(expected));
    }
    return 0;
}

} // namespace fuzz
