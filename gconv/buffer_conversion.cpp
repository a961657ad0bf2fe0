// The C library's error handling over the engine:
//
//   no suffix   a character without an identical target is an error, as in
//               the library's own converters: the engine runs with its
//               default "?" (which keeps its fast path), and a call that
//               replaced anything stops in front of the first such
//               character: found in its output toward Big5, else by running
//               it again in small pieces;
//   //TRANSLIT  NONID_TRANSLIT: transliterated, else "?", counted as
//               irreversible;
//   //IGNORE    NONID_DROP for characters the target lacks; illegal input is
//               skipped here, one illegal sequence at a time (its length as
//               the source encoding reads it), and counted as irreversible.
//
// U+FEFF in UCS-4 is a character Big5 lacks (convert_buffer).
//
// Illegal input without //IGNORE ends the conversion in front of it.

#include "gconv/buffer_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "encodings/UCS-4.h"
#include "encodings/ucs_common.h"

namespace gi_gconv {

namespace {

// The input of one engine call when a character without an identical target
// is an error: the largest at once, but short at first after a conversion
// that stopped at an illegal character (b.short_calls), for a caller that
// calls again after each such character, then doubled after each call
// without one up to the largest.
constexpr size_t STRICT_CALL_FIRST_BYTES = 256;
constexpr size_t STRICT_CALL_MAX_BYTES = 16384;

// Room for an encoding's private state, which the engine's encodings
// initialise in place when given an address.
constexpr size_t UDATA_ROOM = 32;
static_assert(sizeof(unicode_udata) <= UDATA_ROOM);
// The mark is searched for as a wide character (find_mark).
static_assert(sizeof(wchar_t) == 4);

// The engine state of one call: the opened state's encodings and
// transliteration function with private state of its own, so that many
// descriptors and threads share the opened state without writing to it.
struct call_state {
    conv_state st;
    alignas(std::max_align_t) unsigned char from_udata[UDATA_ROOM];
    alignas(std::max_align_t) unsigned char to_udata[UDATA_ROOM];

    call_state(const conv_state &opened, uint32_t flags, inc held = 0)
    {
        std::memset(&st, 0, sizeof st);
        st.from_enc = opened.from_enc;
        st.to_enc = opened.to_enc;
        st.translit_fn = opened.translit_fn;
        st.comp_mode = opened.comp_mode;
        st.comp_table = opened.comp_table;
        st.comp_count = opened.comp_count;
        if (held != 0) {
            st.comp_buf[0] = held;
            st.comp_len = 1;
        }
        st.flags = flags;
        if (st.from_enc->init_udata != nullptr) {
            st.from_enc_udata = from_udata;
            st.from_enc->init_udata(&st.from_enc_udata);
        }
        if (st.to_enc->init_udata != nullptr) {
            st.to_enc_udata = to_udata;
            st.to_enc->init_udata(&st.to_enc_udata);
        }
    }
    call_state(const call_state &) = delete;
    call_state &operator=(const call_state &) = delete;

    // The letter the engine holds for the next call, 0 for none.
    inc held() const { return st.comp_len != 0 ? st.comp_buf[0] : 0; }
};

// What one engine call did: the input bytes it converted non-identically and
// the error that ended it (0: the input was used up).
struct engine_result {
    size_t irreversible_bytes;
    int err;
};

engine_result call_engine(conv_state &st, const unsigned char *&in, const unsigned char *in_end, unsigned char *&out,
                          unsigned char *out_end)
{
    if (in == in_end) return {0, 0};
    const char *ip = reinterpret_cast<const char *>(in);
    size_t in_left = static_cast<size_t>(in_end - in);
    char *op = reinterpret_cast<char *>(out);
    size_t out_left = static_cast<size_t>(out_end - out);
    const size_t r = _generic_iconv(&st, &ip, &in_left, &op, &out_left);
    in = reinterpret_cast<const unsigned char *>(ip);
    out = reinterpret_cast<unsigned char *>(op);
    return {st.irrev_count, r == static_cast<size_t>(-1) ? st.err : 0};
}

outcome outcome_of(int err)
{
    switch (err) {
    case 0: return outcome::input_used_up;
    case E2BIG: return outcome::output_full;
    case EINVAL: return outcome::incomplete;
    default: return outcome::illegal;
    }
}

uint32_t engine_flags(error_policy policy)
{
    if (policy.translit) return NONID_TRANSLIT;
    if (policy.ignore) return NONID_DROP;
    return 0;
}

// The length of the illegal sequence at p, as the source encoding reads it.
size_t illegal_length(const conv_state &st, const unsigned char *p, const unsigned char *end)
{
    conv_state probe = st;
    probe.err = 0;
    inc c = 0;
    const int n = probe.from_enc->read_char(&probe, p, static_cast<size_t>(end - p), &c);
    return n > 0 ? static_cast<size_t>(n) : 1;
}

// Converts in pieces of at least `piece` input bytes, each grown until it
// holds a whole character, up to the first piece with a character converted
// non-identically, and leaves b in front of that piece. With a piece of one
// byte, that is in front of the character itself.
bool convert_up_to_replacement(conv_state &st, size_t piece, buffers &b, outcome &ended)
{
    for (;;) {
        const unsigned char *const in0 = b.in;
        unsigned char *const out0 = b.out;
        const conv_state st0 = st;
        const size_t left = static_cast<size_t>(b.in_end - b.in);
        engine_result e{};
        size_t len = std::min(piece, left);
        for (;;) {
            e = call_engine(st, b.in, b.in + len, b.out, b.out_end);
            if (b.in != in0 || e.err != EINVAL || len == left) break;
            ++len;
        }
        if (e.irreversible_bytes != 0) {
            b.in = in0;
            b.out = out0;
            st = st0;
            return true;
        }
        const bool piece_end_only = e.err == EINVAL && len < left;
        if (e.err != 0 && !piece_end_only) {
            ended = outcome_of(e.err);
            return false;
        }
        if (b.in == b.in_end) {
            ended = outcome::input_used_up;
            return false;
        }
    }
}

// The replacement the engine writes for a character the target lacks, when
// it is one ASCII value (as Big5's "?"), else 0.
uint32_t ascii_replacement(const encoding_desc &to)
{
    if (to.non_id_char_len != 4 || to.non_id_char[0] == 0 || to.non_id_char[0] >= 0x80) return 0;
    return to.non_id_char[0];
}

// Finds, in what one engine call converted from in0 into out0 (up to b.in and
// b.out), the first character it replaced, and leaves b in front of it with
// the output of the characters before it: true then. UCS-4 into a code set
// of the Big5 family without compositions, where each character is written
// as one code: ASCII as itself, any other as a two-byte code (lead byte 81
// to FE) or as the ASCII replacement. False, b untouched, for any other
// conversion or any output not of that shape.
bool stop_at_written_replacement(const conv_state &st, const unsigned char *in0, unsigned char *out0, buffers &b)
{
    const uint32_t replacement = ascii_replacement(*st.to_enc);
    if (st.from_enc != &ucs4le_desc || st.comp_table != nullptr || st.direct_conv != nullptr || replacement == 0)
        return false;
    const unsigned char *in = in0;
    const unsigned char *out = out0;
    for (; b.in - in >= 4 && out < b.out; in += 4) {
        uint32_t c;
        std::memcpy(&c, in, 4);
        if (c < 0x80) {
            if (*out != c) return false;
            ++out;
        } else if (*out == replacement) {
            b.in = in;
            b.out = const_cast<unsigned char *>(out);
            return true;
        } else if (*out >= 0x81 && *out <= 0xFE && b.out - out >= 2) {
            out += 2;
        } else {
            return false;
        }
    }
    return false;
}

// Stops in front of the first character that the engine replaced since
// b.in, converting the characters before it.
outcome stop_at_replacement(conv_state &st, buffers &b)
{
    outcome ended = outcome::illegal;
    if (!convert_up_to_replacement(st, 64, b, ended)) return ended;
    if (!convert_up_to_replacement(st, 1, b, ended)) return ended;
    return outcome::illegal;
}

// The first U+FEFF among the whole characters of UCS-4 at in..end, else
// end. Aligned input (the library's own buffers) is searched by the C
// library's wmemchr, vectorised for the CPU it runs on; a wide-character
// caller's unaligned buffer a character at a time.
const unsigned char *find_mark(const unsigned char *in, const unsigned char *end)
{
    const size_t chars = static_cast<size_t>(end - in) / 4;
    if (reinterpret_cast<uintptr_t>(in) % alignof(wchar_t) == 0) {
        const wchar_t *mark = std::wmemchr(reinterpret_cast<const wchar_t *>(in), UCS_BYTE_ORDER_MARK, chars);
        return mark != nullptr ? reinterpret_cast<const unsigned char *>(mark) : end;
    }
    for (const unsigned char *const whole_end = in + 4 * chars; in != whole_end; in += 4) {
        uint32_t x;
        std::memcpy(&x, in, 4);
        if (x == UCS_BYTE_ORDER_MARK) return in;
    }
    return end;
}

// How far ahead of a conversion of UCS-4 the mark is looked for
// (convert_buffer), in parts that the conversion then takes up to the mark
// or the part's end. A part is short after a mark, or after a stop at an
// illegal character (b.short_calls) for a caller that calls again after
// each; long otherwise (the library's buffers are shorter); doubled after
// each part without a mark; and never more characters than the output has
// bytes (a Big5 character takes one or two), so that a call with little
// room in front of a long input searches little more than it converts.
constexpr size_t MARK_PART_SHORT_BYTES = 256;
constexpr size_t MARK_PART_LONG_BYTES = 65536;
constexpr size_t MARK_PART_MAX_BYTES = size_t{1} << 30;

// The end of the next part of b's input: whole characters from b.in.
const unsigned char *part_end(const buffers &b, size_t part_bytes)
{
    const size_t room = static_cast<size_t>(b.out_end - b.out);
    const size_t bytes = std::min(part_bytes, 4 * std::max(room, MARK_PART_SHORT_BYTES / 4));
    const size_t left = static_cast<size_t>(b.in_end - b.in);
    return left > bytes ? b.in + bytes : b.in_end;
}

// The conversion of b in engine calls on st, as convert_run describes it.
outcome convert_in_calls(conv_state &st, error_policy policy, size_t source_char_bytes, buffers &b);

// Converts b with a state of the call's own, which takes in b.held and
// leaves the letter it holds there.
outcome convert_run(const conv_state &opened, error_policy policy, size_t source_char_bytes, buffers &b)
{
    call_state call(opened, engine_flags(policy), b.held);
    const outcome o = convert_in_calls(call.st, policy, source_char_bytes, b);
    b.held = call.held();
    return o;
}

outcome convert_in_calls(conv_state &st, error_policy policy, size_t source_char_bytes, buffers &b)
{
    const bool strict = !policy.ignore && !policy.translit;
    size_t strict_call_bytes = b.short_calls ? STRICT_CALL_FIRST_BYTES : STRICT_CALL_MAX_BYTES;
    for (;;) {
        const unsigned char *const in0 = b.in;
        unsigned char *const out0 = b.out;
        const conv_state st0 = st;
        // Without a suffix, a text that fails is converted again from the
        // start of the engine call that replaced something: calls of a
        // bounded length keep that work small.
        const unsigned char *const end =
            strict && static_cast<size_t>(b.in_end - b.in) > strict_call_bytes ? b.in + strict_call_bytes : b.in_end;
        strict_call_bytes = std::min(2 * strict_call_bytes, STRICT_CALL_MAX_BYTES);
        const engine_result e = call_engine(st, b.in, end, b.out, b.out_end);
        if (strict && e.irreversible_bytes != 0) {
            if (stop_at_written_replacement(st, in0, out0, b)) return outcome::illegal;
            b.in = in0;
            b.out = out0;
            st = st0;
            return stop_at_replacement(st, b);
        }
        b.irreversible += e.irreversible_bytes / source_char_bytes;
        if (policy.ignore && !policy.translit && e.irreversible_bytes != 0) b.dropped = true;
        if (end != b.in_end && (e.err == 0 || (e.err == EINVAL && b.in != in0))) continue;
        if (e.err != EILSEQ || !policy.ignore) return outcome_of(e.err);
        b.in += illegal_length(st, b.in, b.in_end);
        b.irreversible += 1;
        b.dropped = true;
        if (b.in == b.in_end) return outcome::input_used_up;
    }
}

} // namespace

outcome convert_buffer(const conv_state &opened, error_policy policy, size_t source_char_bytes, buffers &b)
{
    if (opened.from_enc != &ucs4le_desc) return convert_run(opened, policy, source_char_bytes, b);
    // The engine's UCS-4 reader takes U+FEFF for a byte-order mark and
    // skips it. The library's internal form has none (its decoders consume
    // them), so there it is ZERO WIDTH NO-BREAK SPACE, a character Big5
    // lacks, as the library's own BIG5 treats it: an error, dropped under
    // //IGNORE (and reported as a loss), dropped and counted under
    // //TRANSLIT (it has no visible form to stand for).
    const unsigned char *const in_end = b.in_end;
    size_t part_bytes = b.short_calls ? MARK_PART_SHORT_BYTES : MARK_PART_LONG_BYTES;
    for (;;) {
        const unsigned char *const end = part_end(b, part_bytes);
        const unsigned char *const mark = find_mark(b.in, end);
        b.in_end = mark;
        const outcome o = convert_run(opened, policy, source_char_bytes, b);
        b.in_end = in_end;
        if (o != outcome::input_used_up || mark == in_end) return o;
        if (mark == end) { // no mark in this part: search on
            part_bytes = std::min(2 * part_bytes, MARK_PART_MAX_BYTES);
            continue;
        }
        // A letter held in front of the mark is written alone.
        if (!write_held(opened, b)) return outcome::output_full;
        if (!policy.ignore && !policy.translit) return outcome::illegal;
        b.in = mark + 4;
        b.irreversible += 1;
        if (!policy.translit) b.dropped = true;
        part_bytes = MARK_PART_SHORT_BYTES;
    }
}

bool write_held(const conv_state &opened, buffers &b)
{
    if (b.held == 0) return true;
    call_state call(opened, 0, b.held);
    char *op = reinterpret_cast<char *>(b.out);
    size_t out_left = static_cast<size_t>(b.out_end - b.out);
    if (_generic_iconv(&call.st, nullptr, nullptr, &op, &out_left) == static_cast<size_t>(-1)) return false;
    b.out = reinterpret_cast<unsigned char *>(op);
    b.held = 0;
    return true;
}

} // namespace gi_gconv
