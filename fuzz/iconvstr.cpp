// One-shot string conversion (_icv_iconvstr) against the conversion it
// stands for: a state opened with the flags masked to the two string-mode
// bits, in string mode, converted in one call with the same room and ended
// with a reset unless the room ran out. Both must agree in result, errno,
// lengths and output, and both must agree with the model in string mode.
//
// Input: mode (1 byte), flags (4), output room (2), then the text.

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
constexpr uint8_t MODE_NULL_INPUT = 0x02;

struct str_outcome {
    size_t result;
    int error;
    size_t in_left;
    bytes out;
};

std::string describe(const str_outcome &o)
{
    return "result " + std::to_string(static_cast<long long>(o.result)) + " errno " + std::to_string(o.error) +
           " in_left " + std::to_string(o.in_left) + " out " + hex(o.out);
}

template <class Convert>
str_outcome guarded(Convert conv, const bytes &text, size_t room, bool null_input)
{
    exact_block in(text.data(), text.size());
    guarded_output out(room);
    size_t il = text.size();
    size_t ol = room;
    errno = 12345;
    str_outcome o;
    o.result = conv(null_input ? nullptr : in.data(), &il, out.data(), &ol);
    o.error = errno;
    FUZZ_CHECK(out.guard_intact(), "wrote past the output room");
    FUZZ_CHECK(il <= text.size(), "input length grew");
    FUZZ_CHECK(ol <= room, "output room grew");
    FUZZ_CHECK(out.untouched_after(room - ol), "wrote past the reported output");
    o.in_left = il;
    o.out.assign(out.data(), out.data() + (room - ol));
    return o;
}

} // namespace

int run_one(const uint8_t *data, size_t size)
{
    module_translit();
    reader in(data, size);
    const uint8_t mode = in.u8();
    const uint32_t flags = in.u32();
    const uint16_t r = in.u16();
    const size_t room = r < 0xF000 ? r % 384 : 8192;
    const bytes text = (mode & MODE_EXPANDED_TEXT) != 0 ? expand_text(in, mapped_code_point) : in.rest();
    const bool null_input = (mode & MODE_NULL_INPUT) != 0;

    const str_outcome one_shot = guarded(
        [flags](const char *ia, size_t *il, char *oa, size_t *ol) {
            return _icv_iconvstr(ia, il, oa, ol, static_cast<int>(flags));
        },
        text, room, null_input);

    const str_outcome by_hand = guarded(
        [flags](const char *ia, size_t *il, char *oa, size_t *ol) {
            void *cd = _icv_open_attr(static_cast<int>(flags & (STR_KEEP_NUL | STR_REPLACE_BAD)), nullptr);
            FUZZ_CHECK(cd != ICV_FAILED_HANDLE, "open failed");
            static_cast<conv_state *>(cd)->via_iconvstr = 1;
            const char *ip = ia;
            char *op = oa;
            size_t result = _icv_iconv(cd, &ip, il, &op, ol);
            const int err = errno;
            if (result != static_cast<size_t>(-1) || err != E2BIG) {
                const size_t flushed = _icv_iconv(cd, nullptr, il, &op, ol);
                if (result != static_cast<size_t>(-1) && flushed == static_cast<size_t>(-1)) result = flushed;
                if (result == static_cast<size_t>(-1) && flushed != static_cast<size_t>(-1)) errno = err;
            }
            const int saved = errno;
            _icv_close(cd);
            errno = saved;
            return result;
        },
        text, room, null_input);

    FUZZ_CHECK(one_shot.result == by_hand.result && one_shot.error == by_hand.error &&
                   one_shot.in_left == by_hand.in_left && one_shot.out == by_hand.out,
               "one-shot " + describe(one_shot) + " vs conversion and reset " + describe(by_hand));

    if (null_input) {
        FUZZ_CHECK(one_shot.result == 0 && one_shot.in_left == text.size() && one_shot.out.empty(),
                   "a null input array converted something: " + describe(one_shot));
        return 0;
    }
    model_config cfg;
    cfg.flags = flags & (STR_KEEP_NUL | STR_REPLACE_BAD);
    cfg.string_mode = true;
    cfg.room = room;
    cfg.target = module_target();
    cfg.translit = module_translit();
    const model_result m = model_call(text, 0, cfg);
    FUZZ_CHECK(one_shot.result == m.result && one_shot.out == m.out &&
                   one_shot.in_left == text.size() - m.consumed &&
                   one_shot.error == m.err,
               "one-shot " + describe(one_shot) + " vs model result " +
                   std::to_string(static_cast<long long>(m.result)) + " errno " + std::to_string(m.err) +
                   " consumed " + std::to_string(m.consumed) + " out " + hex(m.out));
    return 0;
}

} // namespace fuzz
