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
#include "fuzz/string_mode.h"
#include "generic_iconv/iconv_common.h"

namespace fuzz {

namespace {

constexpr uint8_t MODE_EXPANDED_TEXT = 0x01;
constexpr uint8_t MODE_NULL_INPUT = 0x02;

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
            return iconvstr_by_hand(_icv_open_attr, _icv_iconv, _icv_close, flags, ia, il, oa, ol);
        },
        text, room, null_input);

    FUZZ_CHECK(same(one_shot, by_hand),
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
