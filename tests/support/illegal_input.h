// One table-driven check for the handling of illegal input read from any
// encoding into UCS-4LE: the bytes of a case stand between "a" and "b", and
// the case says what stands between them in the output when illegal input
// is dropped, replaced with "?" or escaped, and that without a flag the call
// stops in front of the first illegal sequence.
#ifndef TESTS_SUPPORT_ILLEGAL_INPUT_H
#define TESTS_SUPPORT_ILLEGAL_INPUT_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"

namespace test {

using code_points = std::vector<uint32_t>;

// The code points of an ASCII text.
inline code_points text(const std::string &ascii)
{
    return code_points(ascii.begin(), ascii.end());
}

inline code_points operator+(code_points a, const code_points &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct illegal_case {
    const char *name;
    bytes bad;
    code_points dropped;
    code_points replaced;
    code_points escaped;
};

inline void PrintTo(const illegal_case &c, std::ostream *os)
{
    *os << c.name;
}

// The test name of a case.
inline std::string illegal_case_name(const ::testing::TestParamInfo<illegal_case> &p)
{
    return p.param.name;
}

inline void expect_illegal_handling(const encoding_desc *from, const illegal_case &c)
{
    const bytes in = ascii("a") + c.bad + ascii("b");
    struct handling {
        uint32_t flags;
        code_points between;
    };
    for (const handling &h : {handling{ILSEQ_DROP, c.dropped}, handling{STR_REPLACE_BAD, c.replaced},
                              handling{ILSEQ_TO_HEX, c.escaped}}) {
        state st(from, &ucs4le_desc, h.flags);
        const outcome o = convert(st.get(), in, 4 * 64);
        EXPECT_EQ(o.result, 0u) << "flags " << std::hex << h.flags << ": illegal input is never counted";
        EXPECT_EQ(o.in_left, 0u) << "flags " << std::hex << h.flags;
        EXPECT_EQ(code_points_of(o.out), text("a") + h.between + text("b")) << "flags " << std::hex << h.flags;
    }
    state st(from, &ucs4le_desc);
    const outcome o = convert(st.get(), in, 4 * 64);
    EXPECT_EQ(o.result, static_cast<size_t>(-1));
    EXPECT_EQ(o.error, EILSEQ);
    EXPECT_EQ(o.consumed, 1u) << "stops in front of the first illegal sequence";
    EXPECT_EQ(code_points_of(o.out), text("a"));
}

} // namespace test

#endif
