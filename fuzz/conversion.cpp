// Conversion through the module's entry points, as a caller drives it: the
// input chooses the flags, the pieces in which the text is fed, the output
// room of every call (down to none), control requests and resets between
// calls, and the text.
//
// Every call is checked on its own (checked_call). A run whose flags stay
// fixed is also checked as a whole: its output must equal that of the same
// text converted in one call with ample room and ended by a reset, which in
// turn must equal the model's. A caller that meets illegal input skips its
// four bytes and goes on, and one that meets an incomplete last character
// supplies the rest with the next piece; both runs do the same. Pieces end at
// any byte, inside a character or an escape as well.
//
// Input: mode (1 byte), flags (4), final reset room (1), number of calls
// (1), each call as [piece][room][request][argument bytes], then the text.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "fuzz/harness_support.h"
#include "fuzz/model.h"
#include "fuzz/module_under_test.h"
#include "generic_iconv/iconv_common.h"

namespace fuzz {

namespace {

constexpr uint8_t MODE_EXPANDED_TEXT = 0x01;
constexpr uint8_t MODE_FLAGS_CHANGE = 0x02; // control requests and resets between calls
constexpr uint8_t MODE_OPEN_THEN_SET = 0x04; // _icv_open and CTL_SET_FLAGS instead of _icv_open_attr

size_t room_of(uint8_t b)
{
    if (b <= 64) return b;
    if (b <= 250) return static_cast<size_t>(b) * 4;
    return 8192;
}

size_t piece_of(uint8_t b) { return b <= 128 ? b : static_cast<size_t>(b - 128) * 8; }

// Room in which any text of n bytes converts in one call.
size_t ample(size_t n) { return n * 6 + 64; }

// An open conversion, closed at the end of the scope.
class conversion {
public:
    conversion(uint32_t flags, bool open_then_set)
    {
        if (open_then_set) {
            cd_ = _icv_open();
            FUZZ_CHECK(cd_ != GI_ICV_FAILED_HANDLE, "open failed");
            int v = static_cast<int>(flags);
            FUZZ_CHECK(_icv_iconvctl(cd_, CTL_SET_FLAGS, &v) == 0, "CTL_SET_FLAGS refused");
        } else {
            cd_ = _icv_open_attr(static_cast<int>(flags), nullptr);
            FUZZ_CHECK(cd_ != GI_ICV_FAILED_HANDLE, "open failed");
        }
        flags_ = flags;
    }
    ~conversion() { _icv_close(cd_); }
    conversion(const conversion &) = delete;
    conversion &operator=(const conversion &) = delete;

    call_outcome convert(const bytes &in, size_t room)
    {
        call_outcome o = checked_call(
            [this](const char **ip, size_t *il, char **op, size_t *ol) { return _icv_iconv(cd_, ip, il, op, ol); },
            in, room);
        const conv_state *st = static_cast<const conv_state *>(cd_);
        if (!o.failed()) FUZZ_CHECK(o.result == st->irrev_count, "the result is not the call's count");
        counted_ += st->irrev_count;
        if (o.failed() && o.error == EILSEQ) {
            const uint32_t v = ucs4_at(&in[o.consumed]);
            FUZZ_CHECK(illegal_ucs4(v), "EILSEQ at a legal character");
            FUZZ_CHECK((flags_ & (ILSEQ_DROP | STR_REPLACE_BAD | ILSEQ_TO_HEX)) == 0,
                       "EILSEQ although a flag handles illegal input");
        }
        return o;
    }

    // A reset call with room bytes of output; with_output false passes a
    // null output pointer, null_pointer_address a null address of it.
    call_outcome reset(size_t room, bool with_output = true, bool null_pointer_address = false)
    {
        guarded_output out(room);
        char *op = with_output ? out.data() : nullptr;
        size_t ol = room;
        errno = 12345;
        call_outcome o;
        o.result = _icv_iconv(cd_, nullptr, nullptr, null_pointer_address ? nullptr : &op, &ol);
        o.error = errno;
        FUZZ_CHECK(out.guard_intact(), "reset wrote past the output room");
        FUZZ_CHECK(out.untouched_after(with_output && !null_pointer_address ? static_cast<size_t>(op - out.data()) : 0),
                   "reset wrote past its reported output");
        if (!with_output || null_pointer_address) {
            FUZZ_CHECK(ol == room, "reset without output moved the count");
            FUZZ_CHECK(o.result == 0, "reset without output failed");
            return o;
        }
        FUZZ_CHECK(op >= out.data() && op <= out.data() + room, "reset output pointer outside the room");
        const size_t written = static_cast<size_t>(op - out.data());
        FUZZ_CHECK(ol == room - written, "reset count does not match its pointer");
        if (o.failed()) {
            FUZZ_CHECK(o.error == E2BIG, "reset failed with errno " + std::to_string(o.error));
            FUZZ_CHECK(written == 0, "a reset that did not fit wrote something");
        } else {
            FUZZ_CHECK(o.result == 0, "reset returned a count");
            FUZZ_CHECK(o.error == 12345, "a successful reset changed errno");
        }
        o.out.assign(out.data(), out.data() + written);
        return o;
    }

    // A control request, checked against the flags the caller has set.
    void control(int request, int arg)
    {
        int v = arg;
        errno = 0;
        const int r = _icv_iconvctl(cd_, request, &v);
        const uint32_t before = flags_;
        switch (request) {
        case CTL_GET_FLAGS: FUZZ_CHECK(r == 0 && static_cast<uint32_t>(v) == flags_, "CTL_GET_FLAGS"); break;
        case CTL_GET_DISCARD:
            FUZZ_CHECK(r == 0 && v == ((flags_ & (ILSEQ_DROP | NONID_DROP)) != 0 ? 1 : 0), "CTL_GET_DISCARD");
            break;
        case CTL_GET_TRANSLIT:
            FUZZ_CHECK(r == 0 && v == ((flags_ & NONID_TRANSLIT) != 0 ? 1 : 0), "CTL_GET_TRANSLIT");
            break;
        case CTL_SET_FLAGS: flags_ = static_cast<uint32_t>(arg); break;
        case CTL_SET_DISCARD:
            flags_ = arg != 0 ? flags_ | ILSEQ_DROP | NONID_DROP : flags_ & ~(ILSEQ_DROP | NONID_DROP);
            break;
        case CTL_SET_TRANSLIT: flags_ = arg != 0 ? flags_ | NONID_TRANSLIT : flags_ & ~NONID_TRANSLIT; break;
        case CTL_GET_MODULE_INFO: FUZZ_CHECK(r == 0 && v == 0, "CTL_GET_MODULE_INFO"); break;
        default:
            FUZZ_CHECK(r == -1 && errno == ENOTSUP, "an unknown request was not refused");
            FUZZ_CHECK(v == arg, "a refused request wrote its argument");
            break;
        }
        if (request >= 1 && request <= 7) FUZZ_CHECK(r == 0, "a request was refused");
        int now = 0;
        FUZZ_CHECK(_icv_iconvctl(cd_, CTL_GET_FLAGS, &now) == 0 && static_cast<uint32_t>(now) == flags_,
                   "flags after request " + std::to_string(request) + " were " + std::to_string(before));
    }

    uint32_t flags() const { return flags_; }
    // Non-identical bytes counted by all conversion calls so far (returned
    // only on success, kept in the state either way).
    size_t counted() const { return counted_; }

private:
    void *cd_;
    uint32_t flags_;
    size_t counted_ = 0;
};

// The whole output of a caller's run and where it met illegal input.
struct run_result {
    bytes out;
    std::vector<size_t> illegal_at; // text offsets of the characters skipped
    size_t unconsumed = 0;          // an incomplete last character left over
};

// Converts what is pending with ample room until it is used up (or only an
// incomplete character is left), skipping illegal characters.
void drain(conversion &c, bytes &pending, size_t &offset, run_result &run)
{
    for (;;) {
        call_outcome o = c.convert(pending, ample(pending.size()));
        run.out.insert(run.out.end(), o.out.begin(), o.out.end());
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(o.consumed));
        offset += o.consumed;
        if (!o.failed()) return;
        FUZZ_CHECK(o.error != E2BIG, "E2BIG with ample room");
        if (o.error == EINVAL) return;
        run.illegal_at.push_back(offset);
        pending.erase(pending.begin(), pending.begin() + 4);
        offset += 4;
    }
}

// Ends the text: a reset with the given room, repeated with ample room when
// it does not fit.
void end_text(conversion &c, size_t room, run_result &run)
{
    call_outcome o = c.reset(room);
    if (o.failed()) o = c.reset(4096);
    FUZZ_CHECK(!o.failed(), "reset with ample room failed");
    run.out.insert(run.out.end(), o.out.begin(), o.out.end());
}

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    reader in(data, size);
    const uint8_t mode = in.u8();
    const uint32_t flags = in.u32();
    const size_t final_room = room_of(in.u8());
    const size_t calls = in.u8() % 48;
    struct planned_call {
        size_t piece, room;
        int request, arg;
    };
    std::vector<planned_call> plan;
    for (size_t i = 0; i < calls; ++i) {
        planned_call p{piece_of(in.u8()), room_of(in.u8()), 0, 0};
        const uint8_t req = in.u8();
        switch (req % 16) {
        case 1: case 2: case 3: case 7: p.request = req % 16; break;
        case 4: p.request = CTL_SET_FLAGS; p.arg = static_cast<int>(in.u32()); break;
        case 5: case 6: p.request = req % 16; p.arg = static_cast<int8_t>(in.u8()); break;
        case 8: p.request = 0; p.arg = 1; break;    // unknown code 0
        case 9: p.request = 8; break;               // unknown code 8
        case 10: p.request = -1; break;             // unknown negative code
        case 11: p.request = -100; break;           // reset with output
        case 12: p.request = -101; break;           // reset without output pointer
        case 13: p.request = -102; break;           // reset without output pointer address
        default: p.request = -200; break;           // nothing between calls
        }
        plan.push_back(p);
    }
    const bytes text = (mode & MODE_EXPANDED_TEXT) != 0 ? expand_text(in, mapped_code_point) : in.rest();
    const bool fixed = (mode & MODE_FLAGS_CHANGE) == 0;

    // The caller's run, piece by piece.
    conversion c(flags, (mode & MODE_OPEN_THEN_SET) != 0);
    run_result run;
    bytes pending;
    size_t fed = 0, offset = 0;
    for (const planned_call &p : plan) {
        const bool changes = p.request == CTL_SET_FLAGS || p.request == CTL_SET_DISCARD ||
                             p.request == CTL_SET_TRANSLIT || p.request <= -100;
        if (!fixed || !changes) {
            if (p.request == -100) {
                call_outcome o = c.reset(p.room);
                run.out.insert(run.out.end(), o.out.begin(), o.out.end());
            } else if (p.request == -101 || p.request == -102) {
                c.reset(p.room, false, p.request == -102);
            } else if (p.request != -200) {
                c.control(p.request, p.arg);
            }
        }
        const size_t n = std::min(p.piece, text.size() - fed);
        pending.insert(pending.end(), text.begin() + static_cast<long>(fed), text.begin() + static_cast<long>(fed + n));
        fed += n;
        call_outcome o = c.convert(pending, p.room);
        run.out.insert(run.out.end(), o.out.begin(), o.out.end());
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(o.consumed));
        offset += o.consumed;
        if (o.failed() && o.error == EILSEQ) {
            run.illegal_at.push_back(offset);
            pending.erase(pending.begin(), pending.begin() + 4);
            offset += 4;
        }
    }
    pending.insert(pending.end(), text.begin() + static_cast<long>(fed), text.end());
    drain(c, pending, offset, run);
    run.unconsumed = pending.size();
    end_text(c, final_room, run);
    if (!fixed) return 0;

    // The same text in one call with ample room, ended by a reset.
    conversion whole(flags, false);
    run_result ref;
    bytes all = text;
    size_t ref_offset = 0;
    drain(whole, all, ref_offset, ref);
    ref.unconsumed = all.size();
    end_text(whole, 4096, ref);
    FUZZ_CHECK(run.out == ref.out, "split output " + hex(run.out) + " differs from one call's " + hex(ref.out));
    FUZZ_CHECK(run.illegal_at == ref.illegal_at, "illegal input met at other offsets");
    FUZZ_CHECK(run.unconsumed == ref.unconsumed, "another incomplete tail");
    FUZZ_CHECK(c.counted() == whole.counted(), "the split calls count " + std::to_string(c.counted()) +
                                                   " non-identical bytes, one call " +
                                                   std::to_string(whole.counted()));

    // And as the model converts it.
    model_config cfg;
    cfg.flags = flags;
    cfg.target = module_target();
    cfg.translit = module_translit();
    bytes model_out;
    std::vector<size_t> model_illegal;
    size_t pos = 0, model_counted = 0;
    for (;;) {
        model_result m = model_call(text, pos, cfg);
        model_out.insert(model_out.end(), m.out.begin(), m.out.end());
        model_counted += m.counted;
        pos += m.consumed;
        if (m.err != EILSEQ) break;
        model_illegal.push_back(pos);
        pos += 4;
    }
    FUZZ_CHECK(ref.out == model_out, "output " + hex(ref.out) + " differs from the model's " + hex(model_out));
    FUZZ_CHECK(ref.illegal_at == model_illegal, "illegal input met where the model does not");
    FUZZ_CHECK(ref.unconsumed == text.size() - pos, "incomplete tail differs from the model's");
    FUZZ_CHECK(whole.counted() == model_counted, "count " + std::to_string(whole.counted()) + " differs from the model's " +
                                                     std::to_string(model_counted));
    return 0;
}

} // namespace fuzz
