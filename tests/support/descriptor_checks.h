// Checks of one descriptor: its read and write functions on tables of
// cases, and what every descriptor of this system holds alike ("?" as the
// replacement character, the "NI--" and "IL--" prefixes, the hex-digit
// values).
#ifndef TESTS_SUPPORT_DESCRIPTOR_CHECKS_H
#define TESTS_SUPPORT_DESCRIPTOR_CHECKS_H

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "generic_iconv/generic_iconv.h"

namespace test {

// An inc that no read stores.
inline constexpr inc UNTOUCHED = 0x12345678;

// One read: the result, err, and the inc stored.
struct read_case {
    std::vector<unsigned char> in;
    int result; // bytes consumed, or the length of the illegal sequence
    int err;
    inc value; // stored only when err is 0
};

inline void PrintTo(const read_case &c, std::ostream *os)
{
    *os << std::hex;
    for (unsigned char b : c.in) *os << int{b} << " ";
}

inline void expect_read(int (*read)(conv_state *, const unsigned char *, size_t, inc *), const read_case &c)
{
    conv_state st{};
    inc v = UNTOUCHED;
    EXPECT_EQ(read(&st, c.in.data(), c.in.size(), &v), c.result);
    EXPECT_EQ(st.err, c.err);
    EXPECT_EQ(v, c.err == 0 ? c.value : UNTOUCHED);
}

// One write of an inc with the given room.
struct write_case {
    inc value;
    size_t room;
    int result;
    int err;
    std::vector<unsigned char> out; // what was written
};

inline void PrintTo(const write_case &c, std::ostream *os)
{
    *os << "inc " << std::hex << c.value << std::dec << ", room " << c.room;
}

inline void expect_write(int (*write)(conv_state *, inc, unsigned char *, size_t), const write_case &c)
{
    conv_state st{};
    std::vector<unsigned char> buf(8, 0xEE);
    const int n = write(&st, c.value, buf.data(), c.room);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(st.err, c.err);
    EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + static_cast<long>(c.out.size())), c.out);
    EXPECT_EQ(buf[c.out.size()], 0xEE) << "wrote more than its result";
}

inline void expect_common_constants(const encoding_desc &d)
{
    ASSERT_EQ(d.non_id_char_len, 4u);
    EXPECT_EQ(d.non_id_char[0], 0x3Fu);
    const inc ni[4] = {'N', 'I', '-', '-'};
    const inc il[4] = {'I', 'L', '-', '-'};
    EXPECT_EQ(d.non_id_prefix_len, 16u);
    EXPECT_EQ(std::memcmp(d.non_id_prefix, ni, sizeof ni), 0);
    EXPECT_EQ(d.illegal_prefix_len, 16u);
    EXPECT_EQ(std::memcmp(d.illegal_prefix, il, sizeof il), 0);
    EXPECT_EQ(d.hex_to_int('7'), 7);
    EXPECT_EQ(d.hex_to_int('f'), 15);
    EXPECT_EQ(d.hex_to_int('G'), -1);
}

} // namespace test

#endif
