// Every row of the Big5 table there and back through the engine: UCS-4LE to
// Big5 to UCS-4LE gives the same code points, Big5 to UCS-4LE to Big5 the
// same bytes; and the same through UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "encodings/UTF-8.h"
#include "encodings/big5/zh_TW.BIG5.h"
#include "tests/support/conv_support.h"

namespace {

using test::bytes;

// One call that must convert all of `in` identically.
bytes convert_all(const encoding_desc *from, const encoding_desc *to, const bytes &in, size_t room)
{
    test::state st(from, to);
    EXPECT_TRUE(st.opened());
    const test::outcome o = test::convert(st.get(), in, room);
    EXPECT_EQ(o.result, 0u) << "every row converts identically";
    EXPECT_EQ(o.in_left, 0u);
    return o.out;
}

bytes big5_bytes_of(const std::vector<big5_map_entry> &rows)
{
    bytes b;
    for (const big5_map_entry &row : rows) {
        b.push_back(static_cast<unsigned char>(row.to_code >> 8));
        b.push_back(static_cast<unsigned char>(row.to_code & 0xFF));
    }
    return b;
}

std::vector<uint32_t> code_points_of_rows(const std::vector<big5_map_entry> &rows)
{
    std::vector<uint32_t> cps;
    for (const big5_map_entry &row : rows) cps.push_back(row.from_code);
    return cps;
}

TEST(Big5RoundTrip, EveryCodePointOfTheTableComesBackThroughBig5)
{
    const std::vector<big5_map_entry> rows(std::begin(unicode_big5_tab), std::end(unicode_big5_tab));
    const std::vector<uint32_t> cps = code_points_of_rows(rows);
    const bytes big5 = convert_all(&ucs4le_desc, &big5_desc, test::ucs4le_of(cps), 2 * rows.size());
    EXPECT_EQ(big5, big5_bytes_of(rows));
    const bytes back = convert_all(&big5_desc, &ucs4le_desc, big5, 4 * rows.size());
    EXPECT_EQ(test::code_points_of(back), cps);
}

// From Big5 in code order to UCS-4LE, or to UTF-8 and from there to
// UCS-4LE, gives the code points of the rows, and back to Big5 the same bytes.
TEST(Big5RoundTrip, EveryCodeOfTheTableComesBackThroughUcs4AndUtf8)
{
    std::vector<big5_map_entry> rows(std::begin(unicode_big5_tab), std::end(unicode_big5_tab));
    std::sort(rows.begin(), rows.end(),
              [](const big5_map_entry &a, const big5_map_entry &b) { return a.to_code < b.to_code; });
    const bytes big5 = big5_bytes_of(rows);
    const bytes ucs4 = convert_all(&big5_desc, &ucs4le_desc, big5, 4 * rows.size());
    EXPECT_EQ(test::code_points_of(ucs4), code_points_of_rows(rows));
    EXPECT_EQ(convert_all(&ucs4le_desc, &big5_desc, ucs4, big5.size()), big5);

    const bytes utf8 = convert_all(&big5_desc, &utf8_desc, big5, 4 * rows.size());
    EXPECT_EQ(convert_all(&utf8_desc, &ucs4le_desc, utf8, 4 * rows.size()), ucs4);
    EXPECT_EQ(convert_all(&utf8_desc, &big5_desc, utf8, big5.size()), big5);
}

} // namespace
