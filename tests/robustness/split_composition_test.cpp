// A text split between calls converts and counts as it does in one call when
// a composition table is in use, also with hex escapes in either direction:
// characters that one call consumed and held (for a possible sequence or a
// possible escape) are composed, escaped, restored and written in the order
// and with the bytes that one call gives them. Each case is the smallest
// form of a difference that the composition fuzz target once found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::ucs4le;

comp_entry entry(const std::string &seq, inc code)
{
    comp_entry e{};
    for (size_t i = 0; i < seq.size(); ++i) e.seq[i] = static_cast<unsigned char>(seq[i]);
    e.seq_len = seq.size();
    e.code = code;
    return e;
}

// UCS-4LE of a text in which '^' stands for a byte-order mark and every
// other byte for the code point of its value.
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
    st->comp_mode = GI_COMP_MODE_COMPOSE;
    std::string out;
    for (const std::string &p : pieces) {
        test::outcome o = test::convert(st.get(), text(p), 256);
        EXPECT_FALSE(o.failed()) << p;
        EXPECT_EQ(o.in_left, 0u) << p;
        out.append(o.out.begin(), o.out.end());
    }
    test::outcome r = test::reset(st.get(), 256);
    out.append(r.out.begin(), r.out.end());
    EXPECT_EQ(st->comp_len + st->hex_len, 0u);
    EXPECT_EQ(st->raw_len, 0u) << "no bytes are kept once nothing is held";
    return out;
}

struct split_case {
    const char *name;
    std::vector<comp_entry> table;
    uint32_t flags;
    std::vector<std::string> pieces;
    std::string out;
};

void PrintTo(const split_case &c, std::ostream *os) { *os << c.name; }

class SplitComposition : public ::testing::TestWithParam<split_case> {};

TEST_P(SplitComposition, GivesTheOutputOfOneCall)
{
    const split_case &c = GetParam();
    std::string whole;
    for (const std::string &p : c.pieces) whole += p;
    EXPECT_EQ(convert_pieces(c.table, c.flags, {whole}), c.out) << "in one call";
    EXPECT_EQ(convert_pieces(c.table, c.flags, c.pieces), c.out) << "split";
}

const std::string ESC_B = "NI--42NI--00NI--00NI--00", ESC_C = "NI--43NI--00NI--00NI--00";
const std::string ESC_E9 = "NI--E9NI--00NI--00NI--00";

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitComposition,
    ::testing::Values(
        // The escape of a composed character renders the bytes of all its
        // characters, those held from the earlier call first.
        split_case{"escape_renders_the_held_bytes", {entry("BC", 0xE9)}, NONID_TO_HEX, {"B", "C"}, ESC_B + ESC_C},
        split_case{"escape_after_a_released_held_character",
                   {entry("ABX", 'Y'), entry("BC", 0xE9)}, NONID_TO_HEX, {"AB", "C"}, "A" + ESC_B + ESC_C},
        split_case{"escape_of_a_held_character_that_spells_an_entry",
                   {entry("ABCD", 'x'), entry("B", 0xE9), entry("C", 'y')}, NONID_TO_HEX, {"ABC", "Z"},
                   "A" + ESC_B + "yZ"},
        split_case{"sequence_to_the_skip_value_leaves_no_bytes_behind",
                   {entry("AB", GI_INC_SKIP)}, NONID_TO_HEX, {"A", "B\xE9"}, ESC_E9},
        // Characters held as the beginning of an escape that turns out not
        // to be one still compose.
        split_case{"character_held_for_an_escape_composes", {entry("I-", 0x4E00)}, ILSEQ_FROM_HEX, {"I", "-"},
                   "\xA4\x40"},
        split_case{"and_its_escape_renders_its_bytes", {entry("I-", 0xE9)}, ILSEQ_FROM_HEX | NONID_TO_HEX,
                   {"I", "-"}, "NI--49NI--00NI--00NI--00NI--2DNI--00NI--00NI--00"},
        // An escape may begin at any held character once those before it are
        // written, and is restored after them.
        split_case{"escape_begins_at_a_held_character", {entry("AIX", 'Y')}, ILSEQ_FROM_HEX, {"AI", "L--41"}, "AA"},
        split_case{"held_sequence_comes_before_a_later_escape",
                   {entry("ABC", 'x')}, ILSEQ_FROM_HEX, {"AB", "IL", "--41"}, "ABA"},
        // A byte-order mark interrupts a sequence also where a call ends.
        split_case{"byte_order_mark_ending_a_call", {entry("AB", 'X')}, 0, {"A^", "B"}, "AB"},
        split_case{"byte_order_mark_alone_in_a_call", {entry("AB", 'X')}, 0, {"A", "^", "B"}, "AB"},
        // A shorter entry among held characters is found.
        split_case{"shorter_entry_among_held_characters",
                   {entry("IAAB", 'Y'), entry("A", 'X')}, 0, {"IAA", "C"}, "IXXC"}),
    [](const ::testing::TestParamInfo<split_case> &p) { return std::string(p.param.name); });

// A composed character without a Big5 code counts all the bytes it occupies,
// also those of characters an earlier call held: the counts of split calls
// add up to the count of one call, wherever the text is cut.
TEST(SplitComposition, NonIdenticalCountsOfSplitCallsAddUp)
{
    const std::vector<comp_entry> table{entry("BC", 0xE9)};
    const bytes whole = text("BC");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        test::state st(&ucs4le_desc, &big5_desc, NONID_TO_HEX);
        st->comp_table = table.data();
        st->comp_count = table.size();
        st->comp_mode = GI_COMP_MODE_COMPOSE;
        size_t counted = 0;
        bytes pending;
        for (const bytes &piece : {bytes(whole.begin(), whole.begin() + static_cast<long>(cut)),
                                   bytes(whole.begin() + static_cast<long>(cut), whole.end())}) {
            pending = test::operator+(pending, piece);
            if (pending.empty()) continue;
            test::outcome o = test::convert(st.get(), pending, 256);
            EXPECT_TRUE(!o.failed() || o.error == EINVAL) << "cut at " << cut << ": errno " << o.error;
            if (!o.failed()) counted += o.result;
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(o.consumed));
        }
        EXPECT_EQ(counted, 8u) << "cut at " << cut;
    }
}

} // namespace
