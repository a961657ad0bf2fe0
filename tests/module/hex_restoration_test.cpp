// Turning "IL--" and "NI--" escapes in the input back into the bytes they
// name, within one call and across calls, and the same output wherever the
// text is split.

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "tests/module/module_fixture.h"

namespace {

using test::bytes;
using test::operator+;
using test::ucs4le;

// Converts text holding hex escapes, with the flags that turn them back into bytes. Characters
// that match the start of an escape are consumed but kept in the state, where hex_len counts them,
// until later input completes the escape, breaks it so that they come out as text, or a reset
// writes them. The table covers single calls. The later tests cut the text between calls, mostly
// through convert_in_pieces, which acts as the caller and ends with the reset.
constexpr size_t FAIL = static_cast<size_t>(-1);

// One call and what it must report. Each character of the text is four input bytes, so "IL--41X"
// consumes 28.
struct restore_case {
    const char *name;
    uint32_t flags;
    bytes in;
    // Output bytes allowed; the row with a room of 1 stops after the restored byte and leaves X
    // unread at offset 24.
    size_t room;
    size_t result;
    int error;
    size_t consumed;
    std::string out;
};

void PrintTo(const restore_case &c, std::ostream *os) { *os << c.name; }

class HexRestoration : public ::testing::TestWithParam<restore_case> {};

TEST_P(HexRestoration, WritesTheBytesEscapesName)
{
    const restore_case &c = GetParam();
    test::handle h(c.flags);
    test::call_result r = h.convert(c.in, c.room);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.out, c.out);
}

// Restored bytes go out raw and uncounted: "IL--3F" followed by U+00E9 gives two question marks
// but a result of 4, all from the second. A mismatch turns the held characters into text and may
// itself start an escape, so "IL-IL--41" gives "IL-A". Held characters count as consumed when the
// input then ends inside a character, but are written as text before an illegal character fails
// the call.
INSTANTIATE_TEST_SUITE_P(
    OneCall, HexRestoration,
    ::testing::Values(
        restore_case{"escape_then_text", ILSEQ_FROM_HEX, ucs4le("IL--41X"), 64, 0, 0, 28, "AX"},
        restore_case{"lower_case_digits_raw_byte", ILSEQ_FROM_HEX, ucs4le("IL--e9"), 64, 0, 0, 24, "\xE9"},
        restore_case{"other_prefix_is_text", ILSEQ_FROM_HEX, ucs4le("NI--41"), 64, 0, 0, 24, "NI--41"},
        restore_case{"unmappable_prefix", NONID_FROM_HEX, ucs4le("NI--41"), 64, 0, 0, 24, "A"},
        restore_case{"both_prefixes", ILSEQ_FROM_HEX | NONID_FROM_HEX, ucs4le("NI--4aIL--42"), 64, 0, 0, 48, "JB"},
        restore_case{"broken_prefix_is_text", ILSEQ_FROM_HEX, ucs4le("IL-x"), 64, 0, 0, 16, "IL-x"},
        restore_case{"broken_digit_is_text", ILSEQ_FROM_HEX, ucs4le("IL--4G"), 64, 0, 0, 24, "IL--4G"},
        restore_case{"escape_after_a_false_start", ILSEQ_FROM_HEX, ucs4le("IIL--41"), 64, 0, 0, 28, "IA"},
        restore_case{"overlapping_start", ILSEQ_FROM_HEX, ucs4le("IL-IL--41"), 64, 0, 0, 36, "IL-A"},
        restore_case{"adjacent_escapes", ILSEQ_FROM_HEX, ucs4le("IL--A4IL--40"), 64, 0, 0, 48, "\xA4\x40"},
        restore_case{"restored_bytes_are_not_counted", ILSEQ_FROM_HEX, ucs4le("IL--3F") + ucs4le({0xE9}), 64, 4, 0,
                     28, "??"},
        restore_case{"incomplete_character_after_a_start_is_awaited", ILSEQ_FROM_HEX, ucs4le("IL") + bytes{0x41, 0},
                     64, FAIL, EINVAL, 8, ""},
        restore_case{"one_byte_of_room", ILSEQ_FROM_HEX, ucs4le("IL--41X"), 1, FAIL, E2BIG, 24, "A"},
        restore_case{"bad_characters_still_bad", ILSEQ_FROM_HEX, ucs4le("IL") + ucs4le({0xD800}), 64, FAIL,
                     EILSEQ, 8, "IL"},
        restore_case{"escape_of_nul", ILSEQ_FROM_HEX, ucs4le("IL--00"), 64, 0, 0, 24, std::string(1, '\0')}),
    [](const ::testing::TestParamInfo<restore_case> &p) { return std::string(p.param.name); });

// Converts a text in the given pieces, then ends it with a reset. A piece
// may end inside a character: the call then asks for more input (EINVAL),
// and the bytes it left go in front of the next piece, as a caller does.
std::string convert_in_pieces(const test::handle &h, const std::vector<bytes> &pieces, size_t room = 4096)
{
    std::string out;
    // Bytes the last call left unread, between none and three; the next piece is appended behind
    // them to finish the character.
    bytes pending;
    for (const bytes &piece : pieces) {
        pending.insert(pending.end(), piece.begin(), piece.end());
        test::call_result r = h.convert(pending, room);
        // The only failure accepted is an incomplete character, so the room must be large enough
        // that E2BIG cannot occur.
        if (r.failed()) {
            EXPECT_EQ(r.error, EINVAL);
            EXPECT_LT(pending.size() - r.consumed, 4u) << "only an incomplete character is left";
        } else {
            EXPECT_EQ(r.consumed, pending.size());
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(r.consumed));
        out += r.out;
    }
    EXPECT_TRUE(pending.empty()) << "the text ends with a whole character";
    // The reset writes whatever is still held, fewer characters than a whole escape, so 64 bytes
    // are ample.
    std::string buf(64, '\0');
    char *op = buf.data();
    size_t ol = buf.size();
    // A null input with a real output buffer asks for the reset. The call goes to the scripted
    // module, so the handle must come from that module too.
    EXPECT_EQ(test::scripted_module().iconv(h.get(), nullptr, nullptr, &op, &ol), 0u);
    return out + buf.substr(0, static_cast<size_t>(op - buf.data()));
}

TEST(HexRestorationAcrossCalls, HeldCharactersCompleteOrBecomeText)
{
    // The second part completes the escape, breaks it, or starts a new one. In "IL-" then
    // "IL--41", the three held characters become text and the second part alone gives the A.
    const struct {
        const char *first;
        const char *second;
        std::string out;
    } cases[] = {
        {"IL-", "-41", "A"},          {"IL-", "X", "IL-X"},       {"IL-", "IL--41", "IL-A"},
        {"I", "L--41", "A"},          {"IL--4", "1", "A"},        {"IL--4", "G", "IL--4G"},
        {"IL--4", "", "IL--4"},       {"xIL", "--41y", "xAy"},
    };
    for (const auto &c : cases) {
        test::handle h(ILSEQ_FROM_HEX);
        std::vector<bytes> pieces{ucs4le(c.first)};
        // An empty second part is left out, so the reset follows the first piece directly and must
        // write "IL--4" as text.
        if (*c.second != '\0') pieces.push_back(ucs4le(c.second));
        EXPECT_EQ(convert_in_pieces(h, pieces), c.out) << c.first << " | " << c.second;
    }
}

TEST(HexRestorationAcrossCalls, AnEndedCallHoldsWhatMatched)
{
    test::handle h(ILSEQ_FROM_HEX);
    // Success with 12 bytes consumed and no output: three characters now live only in the state.
    test::call_result r = h.convert(ucs4le("IL-"));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.consumed, 12u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(h.state()->hex_len, 3u);
}

TEST(HexRestorationAcrossCalls, AnEscapeCutInsideACharacterWaitsForTheRest)
{
    test::handle h(ILSEQ_FROM_HEX);
    const bytes escape = ucs4le("IL--41");
    // 22 bytes are five whole characters and half of the sixth.
    test::call_result r = h.convert(bytes(escape.begin(), escape.begin() + 22));
    EXPECT_EQ(r.error, EINVAL);
    EXPECT_EQ(r.consumed, 20u) << "the five characters matched are held, the cut one is left";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(h.state()->hex_len, 5u);
    // Resumes at byte 20, not 22, because the two bytes of the cut character were never consumed.
    r = h.convert(bytes(escape.begin() + 20, escape.end()));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_EQ(r.out, "A");
    EXPECT_EQ(h.state()->hex_len, 0u);
}

TEST(HexRestorationAcrossCalls, HeldCharactersWithoutRoomStayHeld)
{
    test::handle h(ILSEQ_FROM_HEX);
    ASSERT_EQ(h.convert(ucs4le("IL-")).consumed, 12u);
    // With no room at all nothing can be written, and the held characters must survive the failed
    // call.
    test::call_result r = h.convert(ucs4le("X"), 0);
    EXPECT_EQ(r.error, E2BIG);
    // X breaks the escape, so three held characters have to go out before it. Two fit, one stays
    // held, and X is not consumed.
    r = h.convert(ucs4le("X"), 2);
    EXPECT_EQ(r.error, E2BIG);
    EXPECT_EQ(r.consumed, 0u) << "the input is untouched";
    EXPECT_EQ(r.out, "IL") << "what was written as text counts";
    EXPECT_EQ(h.state()->hex_len, 1u);
    // The remaining '-' and the X fill the two bytes exactly, which shows that nothing was written
    // twice or lost.
    r = h.convert(ucs4le("X"), 2);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.out, "-X");
    EXPECT_EQ(h.state()->hex_len, 0u);
}

TEST(HexRestorationAcrossCalls, ClearedFlagsLeaveHeldCharactersToTheReset)
{
    test::handle h(ILSEQ_FROM_HEX);
    ASSERT_EQ(h.convert(ucs4le("IL-")).consumed, 12u);
    // Without the flag the next text is no longer matched against what is held. It passes straight
    // through, although "IL-" and "-41" together would have made an escape.
    int none = 0;
    ASSERT_EQ(h.ctl(CTL_SET_FLAGS, &none), 0);
    EXPECT_EQ(h.convert(ucs4le("-41")).out, "-41");
    EXPECT_EQ(h.state()->hex_len, 3u);
    // No pieces at all, so this is only the reset, which writes the three characters still held.
    EXPECT_EQ(convert_in_pieces(h, {}), "IL-");
}

// Texts rich in escape fragments, converted in one call and in pieces split
// at any byte, give the same output.
TEST(HexRestorationAcrossCalls, OutputDoesNotDependOnWhereTheTextIsSplit)
{
    const char *fragments[] = {"IL--", "NI--", "IL-", "NI-", "I", "N", "L", "-", "--", "4", "1", "a", "F", "G",
                               "x",    "IL--4", "NI--e", "IL--41", "NI--9f"};
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 rng(20261220);
    for (int text = 0; text < 300; ++text) {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(1, 10)(rng); n > 0; --n)
            s += fragments[std::uniform_int_distribution<size_t>(0, std::size(fragments) - 1)(rng)];
        const bytes whole = ucs4le(s);
        // Texts take turns between the first prefix alone, the second alone and both, so fragments
        // of a prefix that is not enabled must stay text.
        const uint32_t flags = text % 3 == 0 ? ILSEQ_FROM_HEX : text % 3 == 1 ? NONID_FROM_HEX
                                                                              : ILSEQ_FROM_HEX | NONID_FROM_HEX;
        test::handle one(flags);
        const std::string expected = convert_in_pieces(one, {whole});
        // Starts at 1 and stops before the end, so both pieces have bytes. Three cuts out of four
        // fall inside a character.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            test::handle two(flags);
            EXPECT_EQ(convert_in_pieces(two, {bytes(whole.begin(), whole.begin() + static_cast<long>(cut)),
                                              bytes(whole.begin() + static_cast<long>(cut), whole.end())}),
                      expected)
                << s << " split at byte " << cut;
        }
        // Size 4 cuts between characters, 1 and 3 need several calls for one character, and 5 and
        // 7 shift the cut through the character from call to call.
        for (size_t size : {1, 3, 4, 5, 7}) {
            test::handle each(flags);
            std::vector<bytes> pieces;
            for (size_t i = 0; i < whole.size(); i += size)
                pieces.emplace_back(whole.begin() + static_cast<long>(i),
                                    whole.begin() + static_cast<long>(std::min(i + size, whole.size())));
            EXPECT_EQ(convert_in_pieces(each, pieces), expected) << s << " " << size << " bytes per call";
        }
        // A room of one byte forces held text out one character at a time, stopping again and
        // again in the middle of it.
        test::handle tight(flags);
        std::string out;
        bytes rest = whole;
        while (!rest.empty()) {
            test::call_result r = tight.convert(rest, 1);
            // The input ends on a whole character, so running out of room is the only failure
            // allowed.
            ASSERT_TRUE(!r.failed() || r.error == E2BIG) << s;
            // Added even when the call consumed nothing: a held character written as text is
            // progress without input, and each such step shortens what is held until the loop can
            // go on.
            out += r.out;
            rest.erase(rest.begin(), rest.begin() + static_cast<long>(r.consumed));
        }
        // The input may be used up while a started escape is still held, so the reset has to
        // supply the end of the text.
        EXPECT_EQ(out + convert_in_pieces(tight, {}), expected) << s << " one byte of room per call";
    }
}

} // namespace
