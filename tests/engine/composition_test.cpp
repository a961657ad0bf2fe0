// Composition and decomposition tables and the direct-conversion hook, in
// states of the tests' own: UCS-4LE source, and a copy of the UCS-4LE
// descriptor as target so that every written inc shows as four bytes.

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <vector>

#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"
#include "tests/support/death.h"

namespace {

using test::bytes;
using test::operator+;
using test::ucs4le;

// Runs small hand-made tables through the engine and checks the output, the bytes consumed and
// comp_len, the number of incs held back as a possible prefix. table_state installs a table in an
// opened state, and run and run_bytes feed it a text in pieces and end with a reset, which writes
// any prefix still held. Held incs live in the state, so a sequence may begin in one call and end
// in another. The target is a separate object because the engine asserts that the two descriptors
// differ when it writes held incs.
const encoding_desc ucs4_target = ucs4le_desc;
// Both have the top bit set, above the 0x7FFFFFFF that the reader still accepts, so they come from
// the direct hook and not from input text.
constexpr inc K = 0xFFFF0001, L = 0xFFFF0002;

using table = std::vector<comp_entry>;

// The text may have at most four characters, the longest sequence the engine accepts; the copy
// loop has no check of its own.
comp_entry entry(const std::string &seq, inc code)
{
    comp_entry e{};
    for (size_t i = 0; i < seq.size(); ++i) e.seq[i] = static_cast<unsigned char>(seq[i]);
    e.seq_len = seq.size();
    e.code = code;
    return e;
}

// A UCS-4LE-to-UCS-4LE state with a table installed.
struct table_state : test::state {
    // The pointer must come from the member tab and not from t, because the tests pass temporary
    // tables that are gone once the constructor returns.
    table_state(const table &t, int mode, uint32_t flags = 0) : test::state(&ucs4le_desc, &ucs4_target, flags), tab(t)
    {
        get()->comp_table = tab.data();
        get()->comp_count = tab.size();
        get()->comp_mode = mode;
    }
    // Owns the entries that comp_table points to. Adding entries after construction could move
    // them and would leave comp_table and comp_count stale.
    table tab;
};

// UCS-4LE of a text in which '^' stands for a byte-order mark.
bytes text(const std::string &s)
{
    bytes b;
    // The unsigned char cast keeps a negative char from widening to a huge value. The reader turns
    // 0xFEFF into the skip value, so '^' adds four input bytes and no output.
    for (char ch : s) b = b + ucs4le({ch == '^' ? 0xFEFFu : static_cast<unsigned char>(ch)});
    return b;
}

// UCS-4LE output as an ASCII string of its values (non-ASCII values as '#').
std::string as_text(const bytes &b)
{
    std::string out;
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        // The lowest byte comes first, so 41 00 00 00 gives 0x41. Each byte is widened before its
        // shift because a byte of 0x80 or more shifted by 24 would not fit an int.
        uint32_t v = uint32_t{b[i]} | uint32_t{b[i + 1]} << 8 | uint32_t{b[i + 2]} << 16 | uint32_t{b[i + 3]} << 24;
        out += v < 0x80 ? static_cast<char>(v) : '#';
    }
    return out;
}

// Converts pieces, then resets; returns the output as text.
std::string run(conv_state *st, const std::vector<std::string> &pieces, size_t room = 256)
{
    std::string out;
    for (const std::string &piece : pieces) {
        // The state is not reset between pieces, so a prefix held at the end of one piece can be
        // completed by the next. Held characters count as consumed, which is why in_left must be 0
        // even when nothing was written.
        test::outcome o = test::convert(st, text(piece), room);
        EXPECT_FALSE(o.failed()) << piece << " errno " << o.error;
        EXPECT_EQ(o.in_left, 0u) << piece;
        out += as_text(o.out);
    }
    // Only the reset shows that the text is over: for the piece "A" with an entry "AB", the
    // conversion writes nothing and the A appears here.
    test::outcome r = test::reset(st, room);
    EXPECT_EQ(r.result, 0u);
    return out + as_text(r.out);
}

// The same for a text cut at a byte offset: the first call asks for the
// rest of the cut character (EINVAL), which goes in front of the second piece.
std::string run_bytes(conv_state *st, const bytes &whole, size_t cut)
{
    // The cut must not be a multiple of 4, or no EINVAL would come. With a cut of 6, the first
    // call consumes 4 bytes and leaves 2, and the second call starts again at byte 4.
    test::outcome first = test::convert(st, bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), 256);
    EXPECT_EQ(first.error, EINVAL);
    EXPECT_EQ(first.in_left, cut % 4) << "only the cut character is left";
    test::outcome second = test::convert(st, bytes(whole.begin() + static_cast<long>(first.consumed), whole.end()), 256);
    EXPECT_FALSE(second.failed()) << "errno " << second.error;
    test::outcome r = test::reset(st, 256);
    return as_text(first.out + second.out + r.out);
}

// One table, the input pieces given to successive calls, and the joined output including what the
// reset writes.
struct compose_case {
    const char *name;
    table tab;
    std::vector<std::string> pieces;
    std::string out;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a raw
// byte dump.
void PrintTo(const compose_case &c, std::ostream *os) { *os << c.name; }

class Composition : public ::testing::TestWithParam<compose_case> {};

TEST_P(Composition, ReadsSequencesAsOneCharacter)
{
    const compose_case &c = GetParam();
    table_state st(c.tab, GI_COMP_MODE_COMPOSE);
    EXPECT_EQ(run(st.get(), c.pieces), c.out);
    EXPECT_EQ(st->comp_len, 0u);
}

// When a sequence breaks, only its first inc is written as it stands, and matching restarts at the
// next one. With "ABC" and "BD", the input ABDZ holds AB, fails on D, writes A, then reads BD as y
// and ends with Z. Table order matters: with "AB" before "A", the first entry claims the A and its
// failure does not fall back to y, while with "A" first the y is written at once and AB can never
// match.
INSTANTIATE_TEST_SUITE_P(
    Tables, Composition,
    ::testing::Values(
        compose_case{"full_match", {entry("AB", 'x')}, {"ABZ"}, "xZ"},
        compose_case{"no_match_reads_the_rest_afresh", {entry("AB", 'x')}, {"ADZ"}, "ADZ"},
        compose_case{"first_accepting_entry_decides", {entry("AB", 'x'), entry("A", 'y')}, {"ADZ"}, "ADZ"},
        compose_case{"shorter_entry_first", {entry("A", 'y'), entry("AB", 'x')}, {"ABZ"}, "yBZ"},
        compose_case{"split_sequence_completes", {entry("AB", 'x')}, {"A", "B"}, "x"},
        compose_case{"held_prefix_written_by_the_reset", {entry("AB", 'x')}, {"A"}, "A"},
        compose_case{"byte_order_mark_breaks_a_sequence", {entry("AB", 'x')}, {"A^B"}, "AB"},
        compose_case{"sequence_to_the_skip_value", {entry("AB", GI_INC_SKIP)}, {"ABZ"}, "Z"},
        compose_case{"four_incs", {entry("ABCD", 'x')}, {"ABCDE"}, "xE"},
        compose_case{"held_incs_come_first_then_compose_again",
                     {entry("ABC", 'x'), entry("BD", 'y')}, {"AB", "DZ"}, "AyZ"},
        compose_case{"held_incs_alone_spell_an_entry",
                     {entry("ABC", 'x'), entry("B", 'y')}, {"AB", "Z"}, "AyZ"},
        compose_case{"empty_entry_never_matches", {entry("", 'x'), entry("AB", 'y')}, {"ABA"}, "yA"}),
    [](const ::testing::TestParamInfo<compose_case> &p) { return std::string(p.param.name); });

// The held A must go out before the replacement to keep the order, and B must not join it across
// the bad character.
TEST(Composition, AnIllegalCharacterBreaksASequence)
{
    table_state st({entry("AB", 'x')}, GI_COMP_MODE_COMPOSE, STR_REPLACE_BAD);
    test::outcome o = test::convert(st.get(), ucs4le({'A', 0xD800, 'B'}), 64);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, ucs4le("A?B")) << "A written exactly once, then the replacement, then B alone";
}

// A leaves in the failing call itself, not at a later reset, so the caller sees output that agrees
// with the 4 bytes consumed.
TEST(Composition, AnIllegalLastCharacterAfterAPrefixLosesNothing)
{
    table_state st({entry("AB", 'x')}, GI_COMP_MODE_COMPOSE);
    test::outcome o = test::convert(st.get(), ucs4le({'A', 0xD800}), 64);
    EXPECT_EQ(o.error, EILSEQ);
    EXPECT_EQ(o.out, ucs4le("A"));
    EXPECT_EQ(o.consumed, 4u) << "the illegal character is reported at its own position";
    EXPECT_EQ(st->comp_len, 0u);
}

// The x needs 4 bytes and has 3. B stays unread and A stays held, so giving B again with more room
// yields x, neither losing nor doubling the A.
TEST(Composition, AComposedCharacterWithoutRoomKeepsTheHeldIncs)
{
    table_state st({entry("AB", 'x')}, GI_COMP_MODE_COMPOSE);
    ASSERT_EQ(test::convert(st.get(), ucs4le("A"), 64).consumed, 4u);
    test::outcome o = test::convert(st.get(), ucs4le("B"), 3);
    EXPECT_EQ(o.error, E2BIG);
    EXPECT_EQ(o.consumed, 0u);
    EXPECT_EQ(st->comp_len, 1u);
    EXPECT_EQ(run(st.get(), {"B"}), "x");
}

// Six bytes are the whole A and half of B. The caller must offer B again from its first byte, at
// offset 4.
TEST(Composition, ASequenceCutInsideACharacterWaitsForTheRest)
{
    table_state st({entry("AB", 'x')}, GI_COMP_MODE_COMPOSE);
    const bytes ab = text("AB");
    test::outcome o = test::convert(st.get(), bytes(ab.begin(), ab.begin() + 6), 64);
    EXPECT_EQ(o.error, EINVAL);
    EXPECT_EQ(o.consumed, 4u) << "A is held, the cut B is left";
    EXPECT_TRUE(o.out.empty());
    EXPECT_EQ(st->comp_len, 1u);
    o = test::convert(st.get(), bytes(ab.begin() + 4, ab.end()), 64);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.consumed, 4u);
    EXPECT_EQ(o.out, ucs4le("x"));
    EXPECT_EQ(st->comp_len, 0u);
}

// Mode 2 neither composes nor decomposes: the table would otherwise turn AB into x.
TEST(Composition, ModeTwoHasNoEffect)
{
    table_state st({entry("AB", 'x'), entry("PQ", K)}, 2);
    EXPECT_EQ(run(st.get(), {"AB"}), "AB");
}

// Random tables over a small alphabet: the output never depends on where the
// text is split, between characters or inside one.
TEST(Composition, OutputDoesNotDependOnWhereTheTextIsSplit)
{
    // The fixed seed repeats the same tables and texts on every run with the same standard
    // library.
    std::mt19937 rng(7);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        table tab;
        for (int n = pick(1, 5); n > 0; --n) {
            std::string seq;
            // Four letters make shared prefixes and duplicate sequences frequent. Codes are lower
            // case, so composed output cannot be confused with input letters.
            for (int k = pick(1, 4); k > 0; --k) seq += static_cast<char>('A' + pick(0, 3));
            tab.push_back(entry(seq, static_cast<inc>('a' + pick(0, 25))));
        }
        std::string s;
        for (int n = pick(1, 12); n > 0; --n) s += static_cast<char>('A' + pick(0, 3));
        table_state one(tab, GI_COMP_MODE_COMPOSE);
        const std::string expected = run(one.get(), {s});
        for (size_t cut = 1; cut < s.size(); ++cut) {
            table_state two(tab, GI_COMP_MODE_COMPOSE);
            EXPECT_EQ(run(two.get(), {s.substr(0, cut), s.substr(cut)}), expected)
                << s << " split at " << cut << ", round " << round;
        }
        table_state each(tab, GI_COMP_MODE_COMPOSE);
        std::vector<std::string> chars;
        for (char ch : s) chars.emplace_back(1, ch);
        EXPECT_EQ(run(each.get(), chars), expected) << s << ", one character per call";
        const bytes whole = text(s);
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            // Cuts on a character boundary are covered above and would not give the EINVAL that
            // run_bytes expects.
            if (cut % 4 == 0) continue;
            table_state cut_inside(tab, GI_COMP_MODE_COMPOSE);
            EXPECT_EQ(run_bytes(cut_inside.get(), whole, cut), expected) << s << " split at byte " << cut;
        }
    }
}

// A direct-conversion hook for decomposition tests: 'k' and 'l' become the
// decomposition codes K and L, '!' is illegal, '~' has no target, anything
// else maps to itself.
int direct(inc *list, inc source)
{
    // A negative return means illegal, 0 unmappable and a positive one success. Returning 7 after
    // storing a single inc shows that the count is not taken as the number of incs.
    switch (source) {
    case 'k': list[0] = K; return 1;
    case 'l': list[0] = L; return 1;
    case '!': return -1;
    case '~': return 0;
    default: list[0] = source; return 7;
    }
}

// k becomes K and is written as PQ; l becomes L, which has no entry, and vanishes without a
// replacement.
TEST(Decomposition, CodesAreWrittenAsTheirEntrysIncs)
{
    table_state st({entry("PQ", K)}, GI_COMP_MODE_DECOMPOSE, STR_REPLACE_BAD);
    st->direct_conv = direct;
    EXPECT_EQ(run(st.get(), {"kZlZ"}), "PQZZ") << "a code without an entry writes nothing";
}

// After A, 4 bytes of room remain and PQ needs 8. An entry is written whole or not at all, so no
// lone P appears and k stays unread.
TEST(Decomposition, AnEntryThatDoesNotFitRollsBackTheCharacter)
{
    table_state st({entry("PQ", K)}, GI_COMP_MODE_DECOMPOSE);
    st->direct_conv = direct;
    test::outcome o = test::convert(st.get(), ucs4le("Ak"), 8);
    EXPECT_EQ(o.error, E2BIG);
    EXPECT_EQ(o.consumed, 4u);
    EXPECT_EQ(o.out, ucs4le("A"));
    EXPECT_EQ(o.out_left, 4u);
}

TEST(DirectConversion, DecidesIllegalAndUnmappable)
{
    table_state st({}, GI_COMP_MODE_DECOMPOSE);
    // Decompose mode must also work with no table at all.
    st->comp_table = nullptr;
    st->direct_conv = direct;
    test::outcome o = test::convert(st.get(), ucs4le("a~b"), 64);
    EXPECT_EQ(o.result, 4u);
    EXPECT_EQ(o.out, ucs4le("a?b"));
    o = test::convert(st.get(), ucs4le("a!b"), 64);
    EXPECT_EQ(o.error, EILSEQ);
    EXPECT_EQ(o.consumed, 4u);
}

// EXPECT_DEATH runs its statement in a child process, so the state in the parent is unchanged by
// it.
TEST(CompositionDeathTest, BrokenTablesStop)
{
    comp_entry too_long = entry("AB", 'x');
    too_long.seq_len = 5;
    {
        table_state st({too_long}, GI_COMP_MODE_COMPOSE);
        EXPECT_DEATH(test::convert(st.get(), ucs4le("A"), 8),
                     test::assertion_failed("st->comp_table[i].seq_len <= GI_COMP_SEQ_MAX"));
    }
    {
        table_state st({entry("AB", 'x')}, GI_COMP_MODE_COMPOSE);
        // The count drops to 0 while the mode and table pointer stay set.
        st->comp_count = 0;
        EXPECT_DEATH(test::convert(st.get(), ucs4le("A"), 8), test::assertion_failed("buf_len && comp_len && inc"));
    }
    {
        test::state st(&ucs4le_desc, &ucs4le_desc);
        // The held inc is planted by hand, since both sides share one descriptor here.
        st->comp_buf[0] = 'A';
        st->comp_len = 1;
        EXPECT_DEATH(test::reset(st.get(), 8), test::assertion_failed("st->from_enc != st->to_enc"));
    }
    {
        table_state st({entry("AB", 'x')}, GI_COMP_MODE_COMPOSE);
        ASSERT_EQ(test::convert(st.get(), ucs4le("A"), 8).consumed, 4u);
        // The hook is swapped after A is held, so the reset meets a held inc that no longer has a
        // target.
        st->direct_conv = [](inc *, inc) { return 0; };
        EXPECT_DEATH(test::reset(st.get(), 8), test::assertion_failed("ret_len > 0"));
    }
}

} // namespace
