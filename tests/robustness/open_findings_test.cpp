// Faults that the fuzz targets found in the engine and that are not fixed
// yet, each as the smallest case that shows it. They are disabled so that
// the suite stays green; run them with --gtest_also_run_disabled_tests. Once
// one is fixed, drop its DISABLED_ prefix (and the exclusion it names in the
// fuzz harness).
//
// All concern a composition sequence split between two calls, which must
// come out as it does in one call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::ucs4le;

// UCS-4LE of a text in which '^' stands for a byte-order mark.
bytes text(const std::string &s)
{
    bytes b;
    for (char ch : s) b = test::operator+(b, ucs4le({ch == '^' ? 0xFEFFu : static_cast<unsigned char>(ch)}));
    return b;
}

// UCS-4LE to Big5 with a compose table, the pieces converted in turn, then
// the reset; the output as text.
std::string convert_pieces(const std::vector<comp_entry> &table, uint32_t flags, const std::vector<std::string> &pieces)
{
    test::state st(&ucs4le_desc, &big5_desc, flags);
    st->comp_table = table.data();
    st->comp_count = table.size();
    st->comp_mode = COMP_MODE_COMPOSE;
    std::string out;
    for (const std::string &p : pieces) {
        test::outcome o = test::convert(st.get(), text(p), 256);
        EXPECT_FALSE(o.failed()) << p;
        out.append(o.out.begin(), o.out.end());
    }
    test::outcome r = test::reset(st.get(), 256);
    out.append(r.out.begin(), r.out.end());
    return out;
}

// "B" held at the end of the first call, then "C" composes U+00E9, which
// Big5 lacks: its escape renders only the bytes of the second call, so the
// B is lost from the output.
TEST(OpenFindings, DISABLED_EscapeOfASplitSequenceRendersAllItsBytes)
{
    const std::vector<comp_entry> table{{{'B', 'C'}, 2, 0xE9}};
    const std::string whole = convert_pieces(table, NONID_TO_HEX, {"BC"});
    EXPECT_EQ(whole, "NI--42NI--00NI--00NI--00NI--43NI--00NI--00NI--00");
    EXPECT_EQ(convert_pieces(table, NONID_TO_HEX, {"B", "C"}), whole);
}

// "I" held by hex restoration at the end of the first call; "-" then ends
// the escape attempt, and the held I is written as text without the compose
// read, so "I-" is not composed.
TEST(OpenFindings, DISABLED_CharacterHeldForAnEscapeStillComposes)
{
    const std::vector<comp_entry> table{{{'I', '-'}, 2, 0x4E00}};
    const std::string whole = convert_pieces(table, ILSEQ_FROM_HEX, {"I-"});
    EXPECT_EQ(whole, "\xA4\x40");
    EXPECT_EQ(convert_pieces(table, ILSEQ_FROM_HEX, {"I", "-"}), whole);
}

// "A" and a byte-order mark end the first call's input: the possible
// sequence "AB" is held across the mark, and "B" in the next call completes
// it, while in one call the mark interrupts it and A and B stay apart.
TEST(OpenFindings, DISABLED_AByteOrderMarkEndingACallStillInterruptsASequence)
{
    const std::vector<comp_entry> table{{{'A', 'B'}, 2, 'X'}};
    const std::string whole = convert_pieces(table, 0, {"A^B"});
    EXPECT_EQ(whole, "AB");
    EXPECT_EQ(convert_pieces(table, 0, {"A^", "B"}), whole);
}

// "IAA" held at the end of the first call (it may begin "IAAB"), then "C":
// the first held I is written alone, and of the rest, "AA", no entry begins
// with both, so A is written as text too, although A alone is an entry; in
// one call each A becomes X.
TEST(OpenFindings, AShorterEntryAmongHeldCharactersStillComposes)
{
    const std::vector<comp_entry> table{{{'I', 'A', 'A', 'B'}, 4, 'Y'}, {{'A'}, 1, 'X'}};
    const std::string whole = convert_pieces(table, 0, {"IAAC"});
    EXPECT_EQ(whole, "IXXC");
    EXPECT_EQ(convert_pieces(table, 0, {"IAA", "C"}), whole);
}

} // namespace
