// A state opens and converts when the transliteration module is absent.

#include <gtest/gtest.h>

#include "encodings/UCS-4.h"
#include "tests/support/conv_support.h"

namespace {

TEST(WithoutTransliterationModule, OpenSucceedsAndConversionWorks)
{
    test::state st(&ucs4le_desc, &ucs4le_desc, NONID_TRANSLIT);
    ASSERT_TRUE(st.opened());
    EXPECT_EQ(st->translit_lib, nullptr);
    EXPECT_EQ(st->translit_fn, nullptr);
    test::outcome o = test::convert(st.get(), test::ucs4le({'A'}), 4);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.out, test::ucs4le({'A'}));
}

} // namespace
