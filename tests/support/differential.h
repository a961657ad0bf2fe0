// Runs the same calls through a module's kernels (each taken with the
// module's test-only entry point, the general per-character path among
// them) and reports the first difference in anything a caller or the state
// can show.
#ifndef TESTS_SUPPORT_DIFFERENTIAL_H
#define TESTS_SUPPORT_DIFFERENTIAL_H

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/ucs_common.h"
#include "tests/support/module_loader.h"

namespace test {

// Flag sets that send characters down every branch the two paths treat
// differently.
inline constexpr uint32_t DIFF_FLAG_CHOICES[] = {0,
                                                 NONID_TO_HEX,
                                                 NONID_DROP,
                                                 NONID_TRANSLIT,
                                                 STR_REPLACE_BAD,
                                                 ILSEQ_DROP | NONID_DROP,
                                                 ILSEQ_TO_HEX | NONID_TO_HEX,
                                                 STR_KEEP_NUL | STR_REPLACE_BAD,
                                                 ILSEQ_FROM_HEX,
                                                 ILSEQ_FROM_HEX | NONID_FROM_HEX,
                                                 ILSEQ_FROM_HEX | NONID_FROM_HEX | NONID_TO_HEX,
                                                 0xFFFFFFFFu};

// One call of a run: the input bytes offered (from where the last call left
// off) and the output room.
struct diff_call {
    // Capped at what is left of the text, so a value past the end offers the rest, and once the
    // text is used up the call gets empty input.
    size_t offer;
    size_t room;
};

// One flag set and one text, taken through the calls in order and ended by a reset. Text that the
// last call leaves unread is not offered again.
struct diff_run {
    uint32_t flags = 0;
    bool string_mode = false;
    std::vector<unsigned char> text;
    std::vector<diff_call> calls;
    size_t reset_room = 64;
};

// The state fields as one line of text, so that two states compare as strings and a mismatch can
// be printed as it is. A field left out here can differ between the copies without being noticed.
inline std::string describe_state(const conv_state *st)
{
    std::ostringstream s;
    s << "err=" << st->err << " flags=" << st->flags << " irrev=" << st->irrev_count << " raw_len=" << st->raw_len
      << " hex_len=" << st->hex_len << " hex=";
    // The second bound keeps the loop within GI_HEX_ESCAPE_LEN entries even if hex_len is larger;
    // hex_len itself is printed above in full.
    for (size_t i = 0; i < st->hex_len && i < GI_HEX_ESCAPE_LEN; ++i) s << st->hex_buf[i] << ',';
    s << " comp_len=" << st->comp_len;
    // A non-null from_enc_udata is read as a unicode_udata; a null one leaves the order part out.
    if (const auto *u = static_cast<const unicode_udata *>(st->from_enc_udata))
        s << " order=" << u->endianness_set << u->little_endian << u->bom_done;
    return s.str();
}

// A module and the kernel its calls take (null: the one it chose;
// "general": the per-character path).
struct kernel_side {
    const module *m;
    const char *kernel;
};

// What one call of a run showed: its result and errno, the bytes written,
// the room and input left, the state after it, and whether the room past
// the output was left as the caller gave it.
struct call_record {
    size_t result;
    int error;
    std::string out;
    size_t room_left, input_left;
    std::string state;
    bool rest_untouched;
};

// What a run showed, call by call, then the final reset; failure: why the
// run could not be made.
struct run_record {
    std::vector<call_record> calls;
    call_record reset;
    std::string failure;
};

inline run_record record_run(const kernel_side &side, const diff_run &run)
{
    const module &m = *side.m;
    const kernel_scope kernel(m, side.kernel);
    run_record r;
    void *h = m.open_attr(static_cast<int>(run.flags), nullptr);
    if (h == GI_ICV_FAILED_HANDLE) {
        r.failure = "open failed";
        return r;
    }
    static_cast<conv_state *>(h)->via_iconvstr = run.string_mode;
    size_t pos = 0;
    for (const diff_call &call : run.calls) {
        const size_t offer = std::min(call.offer, run.text.size() - pos);
        const std::vector<unsigned char> in(run.text.begin() + static_cast<long>(pos),
                                            run.text.begin() + static_cast<long>(pos + offer));
        call_result c = icv_convert(m, h, in, call.room);
        r.calls.push_back({c.result, c.error, std::move(c.out), 0, offer - c.consumed,
                           describe_state(static_cast<conv_state *>(h)), c.rest_untouched});
        r.calls.back().room_left = call.room - r.calls.back().out.size();
        pos += c.consumed;
    }
    std::string buf(run.reset_room, '\0');
    char *p = buf.data();
    size_t left = buf.size();
    errno = 0;
    const size_t result = m.iconv(h, nullptr, nullptr, &p, &left);
    const int error = errno;
    r.reset = {result, error, buf.substr(0, static_cast<size_t>(p - buf.data())), left, 0,
               describe_state(static_cast<conv_state *>(h)), true};
    m.close(h);
    return r;
}

// Empty when both records are the same: a description of the first
// difference otherwise (a record's own failure, bytes written past the
// reported output by either, any value that differs).
inline std::string first_difference(const run_record &a, const run_record &b)
{
    if (!a.failure.empty() || !b.failure.empty()) return a.failure.empty() ? b.failure : a.failure;
    auto differ = [](const char *what, size_t n, const call_record &x, const call_record &y) {
        if (x.result == y.result && x.error == y.error && x.out == y.out && x.room_left == y.room_left &&
            x.input_left == y.input_left && x.state == y.state)
            return std::string();
        std::ostringstream s;
        s << what << " " << n << ": result " << x.result << "/" << y.result << " errno " << x.error << "/"
          << y.error << " out " << x.out.size() << "/" << y.out.size() << (x.out == y.out ? " same" : " differ")
          << " room left " << x.room_left << "/" << y.room_left << " input left " << x.input_left << "/"
          << y.input_left << "\n  " << x.state << "\n  " << y.state;
        return s.str();
    };
    for (size_t n = 0; n < a.calls.size() && n < b.calls.size(); ++n) {
        if (!a.calls[n].rest_untouched || !b.calls[n].rest_untouched)
            return "call " + std::to_string(n) + ": bytes written past the reported output by the " +
                   (a.calls[n].rest_untouched ? "second" : "first") + " side";
        if (std::string d = differ("call", n, a.calls[n], b.calls[n]); !d.empty()) return d;
    }
    return differ("reset", 0, a.reset, b.reset);
}

// Empty when the two sides behave identically over the whole run.
inline std::string first_difference(const kernel_side &a, const kernel_side &b, const diff_run &run)
{
    return first_difference(record_run(a, run), record_run(b, run));
}

} // namespace test

#endif
