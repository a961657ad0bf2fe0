// Composition and decomposition with small random tables installed in a
// state of the harness's own (UCS-4LE source; a copy of the UCS-4LE
// descriptor, which writes every inc as four bytes, or Big5 as target),
// optionally with a direct-conversion hook, under any flags.
//
// Every call is checked on its own (checked_call). The run as a whole, its
// pieces cut at any byte, must give the output and the count of
// non-identical bytes of the same text converted in one call with ample room
// and ended by a reset. A run stops at the first illegal character: when a
// sequence held from an earlier call turns out illegal, its characters lie
// partly before the call, so only the output before it and its place in the
// text can be compared.
//
// Input: mode (1 byte), flags (4), entry count (1), entries as
// [length][4 seq symbols][code symbol], final reset room (1), number of calls
// (1), each call as [piece][room], then the text, one symbol per byte.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "fuzz/harness_support.h"
#include "fuzz/module_under_test.h"

namespace fuzz {

namespace {

constexpr inc K = 0xFFFF0001, L = 0xFFFF0002;

// A target that writes every inc as its four bytes.
const encoding_desc ucs4_target = ucs4le_desc;

constexpr uint32_t TEXT_SYMBOLS[] = {'A', 'B', 'C', 'D', 'I', 'L', '-', '4', '1', 0xFEFF, 0, 0xD800, 0xE9, 0x4E00, 'X'};
// Sequences of compose mode hold only characters that both targets and the
// hook convert: held characters are written as text through them, and one
// they cannot convert is a broken setup that stops the process by assertion.
constexpr inc COMPOSE_SEQ_SYMBOLS[] = {'A', 'B', 'C', 'D', 'I', '-', 0, GI_INC_SKIP};
constexpr inc DECOMPOSE_SEQ_SYMBOLS[] = {'A', 'B', 'C', 'D', 'I', '-', 0, 0xE9, K};
constexpr inc CODE_SYMBOLS[] = {'X', 'Y', 'A', 0, GI_INC_SKIP, K, L, 0xE9, 0x4E00, 0xD800, 0x7FFFFFFF, 0x80000000};

template <class T, size_t N>
T pick(const T (&a)[N], uint8_t b)
{
    return a[b % N];
}

// The direct-conversion hook: X is illegal, U+4E00 has no counterpart, B and
// D become decomposition codes, anything else is itself. It converts every
// character that hex restoration or composition may hold.
int hook(inc *list, inc source)
{
    if (source == 'X') return -1;
    if (source == 0x4E00) return 0;
    list[0] = source == 'B' ? K : source == 'D' ? L : source;
    return 1;
}

// Longest output of one step: the escape of a composed sequence of four
// characters (16 bytes, 6 incs each) written as four-byte incs.
constexpr size_t MAX_STEP_OUTPUT = 16 * 6 * 4;

size_t room_of(uint8_t b) { return b <= 64 ? b : b <= 250 ? static_cast<size_t>(b) * 4 : 8192; }

// A state with the table installed, closed at the end of the scope.
class table_state {
public:
    table_state(const std::vector<comp_entry> &table, int comp_mode, const encoding_desc *to, bool with_hook,
                uint32_t flags)
    {
        st_.from_enc = &ucs4le_desc;
        st_.to_enc = to;
        FUZZ_CHECK(_generic_iconv_open(&st_) == 1, "open failed");
        st_.flags = flags;
        st_.comp_table = table.data();
        st_.comp_count = table.size();
        st_.comp_mode = comp_mode;
        if (with_hook) st_.direct_conv = hook;
    }
    ~table_state() { _generic_iconv_close(&st_); }
    table_state(const table_state &) = delete;
    table_state &operator=(const table_state &) = delete;
    conv_state *get() { return &st_; }

    // A conversion call; the count of its non-identical bytes (returned only
    // on success, kept in the state either way) is added to counted.
    call_outcome convert(const bytes &in, size_t room, size_t &counted)
    {
        call_outcome o = checked_call(
            [this](const char **ip, size_t *il, char **op, size_t *ol) {
                return _generic_iconv(&st_, ip, il, op, ol);
            },
            in, room, MAX_STEP_OUTPUT, held_bytes());
        if (!o.failed()) FUZZ_CHECK(o.result == st_.irrev_count, "the result is not the call's count");
        counted += st_.irrev_count;
        return o;
    }

    // Ends the text; repeated with ample room when the room does not fit.
    bytes end_text(size_t room)
    {
        return checked_end_of_text(
            [this](char **op, size_t *ol) { return _generic_iconv(&st_, nullptr, nullptr, op, ol); }, room);
    }

    // Text characters consumed but held back for a later call.
    size_t held_bytes() const { return 4 * (st_.comp_len + st_.hex_len); }

private:
    conv_state st_{};
};

struct run_result {
    bytes out;
    size_t counted = 0; // non-identical bytes counted by all its calls
    bool illegal = false;
    size_t stop_at = 0; // text offset of the illegal character, or of what is left
};

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    module_translit();
    reader in(data, size);
    const uint8_t mode = in.u8();
    const int comp_mode = (mode & 3) == 3 ? 0 : mode & 3;
    const encoding_desc *to = (mode & 4) != 0 ? &big5_desc : &ucs4_target;
    const bool with_hook = (mode & 8) != 0;
    uint32_t flags = in.u32();
    // A substitute of several values reaches the UCS-4 target's map as one
    // length, which it refuses by assertion; that target gets none.
    if (to == &ucs4_target) flags &= ~NONID_TRANSLIT;

    const uint8_t e = in.u8();
    const size_t entries = comp_mode == 0 ? 1 + e % 6 : e % 7;
    std::vector<comp_entry> table;
    for (size_t i = 0; i < entries; ++i) {
        comp_entry ce{};
        ce.seq_len = in.u8() % 5;
        for (inc &s : ce.seq) s = comp_mode == 0 ? pick(COMPOSE_SEQ_SYMBOLS, in.u8()) : pick(DECOMPOSE_SEQ_SYMBOLS, in.u8());
        ce.code = pick(CODE_SYMBOLS, in.u8());
        table.push_back(ce);
    }
    const size_t final_room = room_of(in.u8());
    const size_t calls = in.u8() % 48;
    std::vector<std::pair<size_t, size_t>> plan;
    for (size_t i = 0; i < calls; ++i) {
        const uint8_t piece = in.u8();
        plan.emplace_back(piece % 64, room_of(in.u8()));
    }
    bytes text;
    while (in.left() > 0) {
        const uint8_t b = in.u8();
        if (b == 0xFF) { // a stray tail of two bytes ends the text
            text.push_back('A');
            text.push_back(0);
            break;
        }
        append_ucs4le(text, pick(TEXT_SYMBOLS, b));
    }

    auto run = [&](const std::vector<std::pair<size_t, size_t>> &calls_plan) {
        table_state st(table, comp_mode, to, with_hook, flags);
        run_result r;
        bytes pending;
        size_t fed = 0, offset = 0;
        auto step = [&](size_t room) {
            call_outcome o = st.convert(pending, room, r.counted);
            r.out.insert(r.out.end(), o.out.begin(), o.out.end());
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(o.consumed));
            offset += o.consumed;
            if (o.failed() && o.error == EILSEQ) {
                r.illegal = true;
                r.stop_at = offset - st.held_bytes();
            }
            return o;
        };
        for (const auto &[piece, room] : calls_plan) {
            const size_t n = std::min(piece, text.size() - fed);
            pending.insert(pending.end(), text.begin() + static_cast<long>(fed),
                           text.begin() + static_cast<long>(fed + n));
            fed += n;
            step(room);
            if (r.illegal) return r;
        }
        pending.insert(pending.end(), text.begin() + static_cast<long>(fed), text.end());
        for (;;) {
            call_outcome o = step(text.size() * 24 + MAX_STEP_OUTPUT);
            if (r.illegal) return r;
            if (!o.failed() || o.error == EINVAL) break;
            FUZZ_CHECK(o.error != E2BIG, "E2BIG with ample room");
        }
        r.stop_at = text.size() - pending.size();
        bytes tail = st.end_text(calls_plan.empty() ? 4096 : final_room);
        r.out.insert(r.out.end(), tail.begin(), tail.end());
        return r;
    };

    const run_result split = run(plan);
    const run_result whole = run({});
    FUZZ_CHECK(split.illegal == whole.illegal && split.stop_at == whole.stop_at,
               "the split run stopped at " + std::to_string(split.stop_at) + (split.illegal ? " (illegal)" : "") +
                   ", one call at " + std::to_string(whole.stop_at) + (whole.illegal ? " (illegal)" : ""));
    FUZZ_CHECK(split.out == whole.out, "split output " + hex(split.out) + " differs from one call's " + hex(whole.out));
    FUZZ_CHECK(split.counted == whole.counted, "the split calls count " + std::to_string(split.counted) +
                                                   " non-identical bytes, one call " + std::to_string(whole.counted));
    return 0;
}

} // namespace fuzz
