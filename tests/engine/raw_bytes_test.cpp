// An encoding that records a character's bytes in raw_buf: escapes render
// those bytes instead of the input's, and raw_len lives for one character.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/engine/recording_encoding.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;
using test::ucs4le;

// Reads like the recording source, and records three bytes of its own for
// every surrogate.
int read_recording_raw(conv_state *st, const unsigned char *in, size_t left, inc *c)
{
    int n = test::read_c(st, in, left, c);
    if (st->err == EILSEQ) {
        const unsigned char raw[] = {0x1B, 0x24, 0x42};
        std::memcpy(st->raw_buf, raw, sizeof raw);
        st->raw_len = sizeof raw;
    }
    return n;
}

const encoding_desc raw_source = [] {
    encoding_desc d = test::recording_src;
    d.read_char = read_recording_raw;
    return d;
}();

TEST(RawBytes, EscapesRenderTheRecordedBytesAndAreClearedAfterTheCharacter)
{
    test::state st(&raw_source, &ucs4le_desc, ILSEQ_TO_HEX);
    test::outcome o = test::convert(st.get(), ucs4le({0xD800, 'A'}), 256);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, ucs4le("IL--1BIL--24IL--42A"));
    EXPECT_EQ(st->raw_len, 0u);
}

TEST(RawBytes, StayWhenTheCallEndsOnTheCharacter)
{
    test::state st(&raw_source, &ucs4le_desc);
    test::outcome o = test::convert(st.get(), ucs4le({0xD800}), 256);
    EXPECT_EQ(o.error, EILSEQ);
    EXPECT_EQ(st->raw_len, 3u);
}

} // namespace
