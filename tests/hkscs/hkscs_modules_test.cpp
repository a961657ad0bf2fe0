// The four Big5-HKSCS modules as a host loads them: every row of the table
// both ways, the composed pairs, characters beyond the BMP, the reading rule
// for a lead byte that forms no character, and the same output at every cut
// of the input and of the room.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "generic_iconv/generic_iconv.h"
#include "tests/hkscs/hkscs_support.h"

namespace {

using namespace hkscs_test;

const test::module &mod(const std::string &from, const std::string &to)
{
    static std::map<std::string, std::unique_ptr<test::module>> loaded;
    auto &m = loaded[from + "%" + to];
    if (!m) m = std::make_unique<test::module>(module_path(from, to));
    return *m;
}

std::string one_call(const test::module &m, const bytes &in, uint32_t flags = 0)
{
    void *cd = m.open_attr(static_cast<int>(flags), nullptr);
    const test::call_result r = test::icv_convert(m, cd, in, in.size() * 4 + 16);
    EXPECT_FALSE(r.failed()) << "errno " << r.error << " after " << r.consumed << " bytes";
    std::string tail(8, '\0');
    char *op = tail.data();
    size_t ol = tail.size();
    EXPECT_EQ(m.iconv(cd, nullptr, nullptr, &op, &ol), 0u);
    m.close(cd);
    return r.out + tail.substr(0, tail.size() - ol);
}

std::string text(const bytes &b) { return std::string(b.begin(), b.end()); }

TEST(HkscsModules, EveryRowAndPairReadsAsItsCodePoints)
{
    for (const ucs_side &side : UCS_SIDES) {
        bytes in, want;
        for (const row &r : rows()) {
            put_code(in, r.code);
            side.put(want, r.cp);
        }
        for (const pair_row &p : pairs()) {
            put_code(in, p.code);
            side.put(want, p.base);
            side.put(want, p.mark);
        }
        EXPECT_EQ(one_call(mod("BIG5-HKSCS", side.name), in), text(want)) << side.name;
    }
}

TEST(HkscsModules, EveryCodePointAndPairIsWrittenAsItsCode)
{
    for (const ucs_side &side : UCS_SIDES) {
        bytes in, want;
        for (const row &r : rows()) {
            side.put(in, r.cp);
            put_code(want, r.code);
        }
        for (const pair_row &p : pairs()) {
            side.put(in, p.base);
            side.put(in, p.mark);
            put_code(want, p.code);
        }
        EXPECT_EQ(one_call(mod(side.name, "BIG5-HKSCS"), in), text(want)) << side.name;
    }
}

// A letter of a pair that its mark does not follow is the letter's own code;
// a mark alone is no character of HKSCS.
TEST(HkscsModules, ALetterWithoutItsMarkIsWrittenAlone)
{
    struct write_case {
        std::vector<uint32_t> cps;
        bytes want;
    };
    const write_case cases[] = {
        {{0x00CA}, {0x88, 0x66}},
        {{0x00CA, 'x'}, {0x88, 0x66, 'x'}},
        {{0x00CA, 0x00CA, 0x0304}, {0x88, 0x66, 0x88, 0x62}},
        {{0x00EA, 0x030C, 0x00EA}, {0x88, 0xA5, 0x88, 0xA7}},
        {{0x00CA, 0x0301}, {0x88, 0x66, '?'}},
        {{0x00CA, 0x27267}, {0x88, 0x66, 0x87, 0x45}},
        {{0x0304, 0x00CA}, {'?', 0x88, 0x66}},
    };
    for (const ucs_side &side : UCS_SIDES) {
        for (const write_case &c : cases) {
            bytes in;
            for (uint32_t cp : c.cps) side.put(in, cp);
            EXPECT_EQ(one_call(mod(side.name, "BIG5-HKSCS"), in), text(c.want))
                << side.name << " case of " << c.cps.size();
        }
    }
}

// Transliterated, a character HKSCS lacks becomes a substitute it has; one
// it has is written as itself (Big5 transliterates U+00E9 and U+53D1). The
// characters CP950 writes and HKSCS lacks become the code CP950 writes
// them as, or an ASCII look-alike; U+2593 (CP950's F9FE) has no substitute.
TEST(HkscsModules, TransliterationWritesSubstitutesHkscsHas)
{
    struct translit_case {
        uint32_t cp;
        bytes want;
    };
    const translit_case cases[] = {
        {0x20AC, {'E', 'U', 'R'}}, {0xFF5E, {0xA1, 0xE3}}, {0x00E9, {0x88, 0x6D}}, {0x53D1, {0x89, 0x59}},
        {0x1EC4, {'E'}},
        // What CP950 has and HKSCS lacks.
        {0x00AF, {0xA1, 0xC2}}, {0x02CD, {'_'}}, {0x2027, {0xA1, 0x45}}, {0x2215, {0xA2, 0x41}},
        {0x2295, {0xA1, 0xF2}}, {0x2299, {0xA1, 0xF3}}, {0x2574, {0xA2, 0x77}}, {0xFE51, {0xA1, 0x4E}},
        {0xFE68, {0xA2, 0x42}}, {0xFFE0, {0xA2, 0x46}}, {0xFFE1, {0xA2, 0x47}}, {0xFFE3, {0xA1, 0xC2}},
        {0xFFE5, {0xA2, 0x44}}, {0x2593, {'?'}},
    };
    for (const ucs_side &side : UCS_SIDES)
        for (const translit_case &c : cases) {
            bytes in;
            side.put(in, c.cp);
            EXPECT_EQ(one_call(mod(side.name, "BIG5-HKSCS"), in, NONID_TRANSLIT), text(c.want))
                << side.name << std::hex << " U+" << c.cp;
        }
}

// One code, two code points: a call with room for the letter but not the
// mark writes neither and leaves the code unconsumed, and the next call with
// room writes both.
TEST(HkscsModules, APairIsReadWholeAtEveryRoomSize)
{
    for (const ucs_side &side : UCS_SIDES) {
        const test::module &m = mod("BIG5-HKSCS", side.name);
        for (const pair_row &p : pairs()) {
            bytes in = {'a'}, want;
            put_code(in, p.code);
            side.put(want, 'a');
            const size_t a_len = want.size();
            side.put(want, p.base);
            side.put(want, p.mark);
            for (size_t room = 0; room <= want.size(); ++room) {
                void *cd = m.open();
                const test::call_result r = test::icv_convert(m, cd, in, room);
                const bool all = room == want.size();
                const size_t consumed = all ? in.size() : room >= a_len ? 1 : 0;
                EXPECT_EQ(r.consumed, consumed) << side.name << " room " << room;
                EXPECT_EQ(r.out, text(want).substr(0, all ? want.size() : consumed * a_len)) << side.name << " room " << room;
                EXPECT_TRUE(r.rest_untouched);
                if (!all) {
                    EXPECT_EQ(r.error, E2BIG) << side.name << " room " << room;
                    const bytes rest(in.begin() + static_cast<long>(r.consumed), in.end());
                    const test::call_result again = test::icv_convert(m, cd, rest, want.size());
                    EXPECT_EQ(r.out + again.out, text(want)) << side.name << " room " << room;
                }
                m.close(cd);
            }
        }
    }
}

// A text of pairs, letters alone, characters beyond the BMP, HKSCS rows
// below Big5's lead bytes and ASCII, in each module: every cut of the input
// and every room from the longest character up give what one call gives.
TEST(HkscsModules, EveryCutOfInputAndRoomGivesTheSameOutput)
{
    const std::vector<uint32_t> cps = {'A', 0x00CA, 0x0304, 0x27267, 0x00CA, 'b', 0x00EA, 0x030C,
                                       0x4E00, 0x00EA, 0x20000 + 0x0A8A, 0x00CA, 0x030C, 0x3875, 0x00EA};
    for (const ucs_side &side : UCS_SIDES) {
        bytes ucs, hk;
        for (uint32_t cp : cps) side.put(ucs, cp);
        const std::string written = one_call(mod(side.name, "BIG5-HKSCS"), ucs);
        hk.assign(written.begin(), written.end());
        const std::string back = one_call(mod("BIG5-HKSCS", side.name), hk);
        EXPECT_EQ(back, text(ucs)) << side.name << ": the round trip";
        struct direction {
            const test::module &m;
            const bytes &in;
            size_t longest;
        };
        for (const direction &d : {direction{mod(side.name, "BIG5-HKSCS"), ucs, 2},
                                   direction{mod("BIG5-HKSCS", side.name), hk, 8}}) {
            const run_result whole = run_calls(d.m, d.in, d.in.size(), d.in.size() * 4);
            for (size_t piece = 1; piece <= d.in.size(); ++piece)
                for (size_t room = d.longest; room <= d.longest + 9; ++room)
                    ASSERT_EQ(run_calls(d.m, d.in, piece, room), whole)
                        << side.name << " piece " << piece << " room " << room;
        }
    }
}

// Every lead byte with every byte after it, dropping what is illegal: a code
// of the table is its character; a pair that forms none drops the lead byte
// alone when the byte after it is ASCII, which is then read, and both bytes
// otherwise.
TEST(HkscsModules, ALeadByteThatFormsNoCharacterKeepsAnAsciiByteAfterIt)
{
    std::map<uint32_t, std::vector<uint32_t>> chars;
    for (const row &r : rows()) chars[r.code] = {r.cp};
    for (const pair_row &p : pairs()) chars[p.code] = {p.base, p.mark};
    const test::module &m = mod("BIG5-HKSCS", "UCS-4LE");
    for (uint32_t lead = 0x87; lead <= 0xFE; ++lead) {
        bytes in, want;
        for (uint32_t second = 0; second <= 0xFF; ++second) {
            in.insert(in.end(), {'.', static_cast<unsigned char>(lead), static_cast<unsigned char>(second)});
            put_ucs4le(want, '.');
            const auto it = chars.find(lead << 8 | second);
            if (it != chars.end()) {
                for (uint32_t cp : it->second) put_ucs4le(want, cp);
            } else if (second < 0x80) {
                put_ucs4le(want, second);
            }
        }
        EXPECT_EQ(one_call(m, in, ILSEQ_DROP), text(want)) << std::hex << lead;
    }
}

} // namespace
