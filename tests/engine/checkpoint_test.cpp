// Where the engine checkpoints and rolls back each side's private state, and
// which read and write slots it calls: shown with encodings that log their
// calls.

#include <gtest/gtest.h>

#include "tests/engine/recording_encoding.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::events;
using test::operator+;
using test::ucs4le;
using log_t = std::vector<std::string>;

// Runs one call on a fresh recording pair and returns the hooks it called.
log_t hooks_of_call(const bytes &in, size_t room, uint32_t flags = 0)
{
    test::state st(&test::recording_src, &test::recording_dst, flags);
    events().clear();
    test::convert(st.get(), in, room);
    log_t hooks;
    for (const std::string &e : events())
        if (e.rfind("save-", 0) == 0 || e.rfind("restore-", 0) == 0) hooks.push_back(e);
    return hooks;
}

TEST(Checkpoints, SourceAtEveryCharacterTargetAtEveryOutputStep)
{
    EXPECT_EQ(hooks_of_call(ucs4le({'A', 'B'}), 8), (log_t{"save-src", "save-dst", "save-src", "save-dst"}));
}

TEST(Checkpoints, AFailedWriteRollsBackTheTargetThenTheCallTheSource)
{
    EXPECT_EQ(hooks_of_call(ucs4le({'A', 'B'}), 6),
              (log_t{"save-src", "save-dst", "save-src", "save-dst", "restore-dst", "restore-src"}));
}

TEST(Checkpoints, AnIllegalCharacterRollsBackTheSourceOnly)
{
    EXPECT_EQ(hooks_of_call(ucs4le({0xD800}), 8), (log_t{"save-src", "restore-src"}));
}

TEST(Checkpoints, RoomUsedUpBetweenCharactersNeedsNoRollBack)
{
    EXPECT_EQ(hooks_of_call(ucs4le({'A', 'B'}), 4), (log_t{"save-src", "save-dst"}));
}

TEST(Checkpoints, AnIncompleteCharacterRollsBackTheSource)
{
    EXPECT_EQ(hooks_of_call(bytes{0x41, 0}, 8), (log_t{"save-src", "restore-src"}));
}

TEST(Checkpoints, CharactersHeldBeforeAnIncompleteOneAreCheckpointedBeforeTheRollBack)
{
    // The start of an escape is held, the cut character after it is not:
    // the roll-back returns to the state after the held characters.
    EXPECT_EQ(hooks_of_call(ucs4le("IL") + bytes{0x41, 0}, 8, ILSEQ_FROM_HEX),
              (log_t{"save-src", "save-src", "restore-src"}));
}

TEST(Checkpoints, ResetRollsBackTheSourceThenReinitialisesBoth)
{
    test::state st(&test::recording_src, &test::recording_dst);
    events().clear();
    test::reset(st.get(), 8);
    EXPECT_EQ(events(), (log_t{"restore-src", "init-src", "init-dst"}));
    events().clear();
    test::reset(st.get(), 8, /*with_output=*/false);
    EXPECT_EQ(events(), (log_t{"init-src", "init-dst"})) << "without output only re-initialisation";
}

struct slot_case {
    int from_wchar;
    int to_wchar;
    const char *read;
    const char *write;
};

TEST(WideCharacterSlots, AreUsedForTheSideThatAsksForThem)
{
    for (const slot_case &c : {slot_case{0, 0, "read_char", "output_char"}, slot_case{1, 0, "read_wchar", "output_char"},
                               slot_case{0, 1, "read_char", "output_wchar"}}) {
        conv_state st{};
        st.from_enc = &test::recording_src;
        st.to_enc = &test::recording_dst;
        st.from_wchar = c.from_wchar;
        st.to_wchar = c.to_wchar;
        ASSERT_EQ(_generic_iconv_open(&st), 1);
        events().clear();
        test::outcome o = test::convert(&st, ucs4le({'A'}), 4);
        EXPECT_EQ(o.out, ucs4le({'A'}));
        log_t io;
        for (const std::string &e : events())
            if (e.find("_") != std::string::npos) io.push_back(e);
        EXPECT_EQ(io, (log_t{c.read, c.write})) << c.from_wchar << c.to_wchar;
        _generic_iconv_close(&st);
    }
}

} // namespace
