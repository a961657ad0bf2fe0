// Runs the same calls on two copies of the module (the shipped one with its
// fast path, and one built with the general path only) and reports the first
// difference in anything a caller or the state can show.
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

// Empty when both copies behave identically over the whole run.
inline std::string first_difference(const module &a, const module &b, const diff_run &run)
{
    void *ha = a.open_attr(static_cast<int>(run.flags), nullptr);
    void *hb = b.open_attr(static_cast<int>(run.flags), nullptr);
    if (ha == ICV_FAILED_HANDLE || hb == ICV_FAILED_HANDLE) return "open failed";
    // The handle is the conv_state itself, so the mode is set directly in it, on both copies and
    // before the first call.
    static_cast<conv_state *>(ha)->via_iconvstr = run.string_mode;
    static_cast<conv_state *>(hb)->via_iconvstr = run.string_mode;

    std::string diff;
    size_t pos = 0;
    // Arguments come in pairs, copy a first. The lambda reads both states at the moment it runs,
    // so it must follow directly on the two calls it compares. On a mismatch it fills diff, which
    // also ends the loop and skips the reset.
    auto compare = [&](const char *what, size_t n, size_t ra, size_t rb, int ea, int eb, const std::string &oa,
                       const std::string &ob, size_t la, size_t lb, size_t ia, size_t ib) {
        const std::string sa = describe_state(static_cast<conv_state *>(ha));
        const std::string sb = describe_state(static_cast<conv_state *>(hb));
        if (ra == rb && ea == eb && oa == ob && la == lb && ia == ib && sa == sb) return true;
        std::ostringstream s;
        s << what << " " << n << ": result " << ra << "/" << rb << " errno " << ea << "/" << eb << " out "
          << oa.size() << "/" << ob.size() << (oa == ob ? " same" : " differ") << " room left " << la << "/" << lb
          << " input left " << ia << "/" << ib << "\n  " << sa << "\n  " << sb;
        diff = s.str();
        return false;
    };

    for (size_t n = 0; n < run.calls.size() && diff.empty(); ++n) {
        const size_t offer = std::min(run.calls[n].offer, run.text.size() - pos);
        std::vector<unsigned char> in(run.text.begin() + static_cast<long>(pos),
                                      run.text.begin() + static_cast<long>(pos + offer));
        const size_t room = run.calls[n].room;
        call_result ra = icv_convert(a, ha, in, room);
        call_result rb = icv_convert(b, hb, in, room);
        // Checked before the comparison, which sees only the reported output: both copies could
        // agree on that while one has changed bytes beyond it.
        if (!ra.rest_untouched || !rb.rest_untouched) {
            diff = "call " + std::to_string(n) + ": bytes written past the reported output by the " +
                   (ra.rest_untouched ? "second" : "first") + " copy";
            break;
        }
        if (!compare("call", n, ra.result, rb.result, ra.error, rb.error, ra.out, rb.out, room - ra.out.size(),
                     room - rb.out.size(), offer - ra.consumed, offer - rb.consumed))
            break;
        // The comparison has shown that both copies consumed the same count, so one position
        // serves both. Bytes not consumed are offered again: after an offer of 5 with 3 consumed,
        // the next call starts 3 bytes further on.
        pos += ra.consumed;
    }
    // The reset shows output and state still pending after the last call. It runs only when all
    // calls agreed, since after a mismatch it would only overwrite the first difference.
    if (diff.empty()) {
        std::string ba(run.reset_room, '\0'), bb(run.reset_room, '\0');
        char *pa = ba.data(), *pb = bb.data();
        size_t la = ba.size(), lb = bb.size();
        errno = 0;
        size_t ra = a.iconv(ha, nullptr, nullptr, &pa, &la);
        int ea = errno;
        errno = 0;
        size_t rb = b.iconv(hb, nullptr, nullptr, &pb, &lb);
        int eb = errno;
        // Only the bytes before each output pointer are compared. A reset has no input, hence the
        // zeros for input left.
        compare("reset", 0, ra, rb, ea, eb, ba.substr(0, static_cast<size_t>(pa - ba.data())),
                bb.substr(0, static_cast<size_t>(pb - bb.data())), la, lb, 0, 0);
    }
    a.close(ha);
    b.close(hb);
    return diff;
}

} // namespace test

#endif
