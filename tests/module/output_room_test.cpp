// A call writes nothing past the output it reports: the caller's room after
// the output pointer is left as the caller gave it, whatever the room, for
// the fast path, the general path and the one-shot conversion, also when a
// character's output does not fit.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/module/module_fixture.h"

namespace {

using test::bytes;
using test::operator+;
using test::ucs4le;

constexpr char SENTINEL = '\xEE';

struct room_case {
    const char *name;
    uint32_t flags;
    bytes text;
};

void PrintTo(const room_case &c, std::ostream *os) { *os << c.name; }

// Blocks of four characters in every mix of one- and two-byte codes, so
// that a block ends on a one-byte character after two-byte ones.
bytes mixed_blocks()
{
    bytes t;
    for (unsigned mix = 0; mix < 16; ++mix)
        for (unsigned i = 0; i < 4; ++i) t = t + ucs4le({(mix >> i & 1) != 0 ? 0x4E00u + mix : 'a' + mix});
    return t;
}

class OutputRoom : public ::testing::TestWithParam<room_case> {
protected:
    // Every room from none to more than the whole output.
    static size_t largest_room(const room_case &c) { return c.text.size() * 6 + 8; }
};

TEST_P(OutputRoom, CallsLeaveTheRoomPastTheirOutputUntouched)
{
    const room_case &c = GetParam();
    const test::module &m = test::scripted_module();
    for (const char *path : {"chosen", "general"}) {
        const test::kernel_scope kernel(m, path == std::string("chosen") ? nullptr : path);
        for (size_t room = 0; room <= largest_room(c); ++room) {
            // A caller's loop that gives every call this much room.
            test::handle h(c.flags, m);
            bytes rest = c.text;
            for (int call = 0; !rest.empty(); ++call) {
                const test::call_result r = h.convert(rest, room);
                ASSERT_TRUE(r.rest_untouched) << path << ", room " << room << ", call " << call;
                rest.erase(rest.begin(), rest.begin() + static_cast<long>(r.consumed));
                if (r.failed() && (r.error != E2BIG || r.consumed == 0)) break;
            }
        }
    }
}

TEST_P(OutputRoom, StringConversionLeavesTheRoomPastItsOutputUntouched)
{
    const room_case &c = GetParam();
    for (size_t room = 0; room <= largest_room(c); ++room) {
        std::string out(room + 16, SENTINEL);
        size_t inlen = c.text.size();
        size_t outlen = room;
        test::scripted_module().iconvstr(reinterpret_cast<const char *>(c.text.data()), &inlen, out.data(), &outlen,
                                         static_cast<int>(c.flags));
        EXPECT_EQ(out.find_first_not_of(SENTINEL, room - outlen), std::string::npos) << "room " << room;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OutputRoom,
    ::testing::Values(room_case{"one_and_two_byte_codes", 0, mixed_blocks()},
                      room_case{"unmappable_as_question_marks", 0, ucs4le({'a', 0xE9, 0x4E00, 0xE9, 'b'})},
                      room_case{"unmappable_as_escapes", NONID_TO_HEX, ucs4le({'a', 0xE9, 0x4E00, 0xE9, 'b'})},
                      room_case{"illegal_as_escapes", ILSEQ_TO_HEX,
                                ucs4le({'a', 0xD800, 0x4E00, 0xFFFE, 'b'})},
                      room_case{"illegal_replaced", STR_REPLACE_BAD, ucs4le({0x4E00, 0xD800, 'b'}) + bytes{0x41, 0}},
                      room_case{"restored_escapes", ILSEQ_FROM_HEX, ucs4le("xIL--41IL-yIL--A4IL--40")}),
    [](const ::testing::TestParamInfo<room_case> &p) { return std::string(p.param.name); });

} // namespace
