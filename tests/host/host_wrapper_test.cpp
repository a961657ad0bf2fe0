// The C++ wrapper: whole-buffer conversion, errors as std::system_error, and
// the handle's ownership.

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>

#include "generic_iconv/iconv_common.h"
#include "host/gi_host.hpp"
#include "tests/support/conv_support.h"

using test::ucs4le;

namespace {

// The wrapper takes and returns std::string, while the shared helpers build byte vectors. The copy
// goes by length, so the zero bytes of UCS-4LE survive.
std::string str(const test::bytes &b) { return std::string(b.begin(), b.end()); }

// Names the module directory outright, so these tests depend neither on the environment nor on the
// configured default.
gi_host::conversion big5(int flags = 0)
{
    return gi_host::conversion::in_directory(GI_TEST_MODULE_DIR, "UCS-4LE", "BIG5", flags);
}

// The error code and message that f throws.
template <typename F> std::pair<int, std::string> thrown(F f)
{
    try {
        f();
    } catch (const std::system_error &e) {
        return {e.code().value(), e.what()};
    }
    // Code 0 matches no expected errno, so a call that fails to throw makes the test fail at its
    // comparison.
    return {0, "nothing thrown"};
}

} // namespace

TEST(HostWrapper, ConvertsAWholeBufferLargerThanItsFirstGuess)
{
    // Every character becomes a 24-byte escape, far more than the input size.
    std::string in, want;
    // Each round adds 8 input bytes and 26 output bytes, so 1600 bytes grow to 5200 and the
    // wrapper has to enlarge its buffer.
    for (int i = 0; i < 200; ++i) {
        in += str(ucs4le({0x4E2D, 0xE9}));
        want += "\xA4\xA4NI--E9NI--00NI--00NI--00";
    }
    EXPECT_EQ(big5(NONID_TO_HEX).convert(in), want);
    EXPECT_EQ(big5().convert(""), "");
}

TEST(HostWrapper, FailuresThrowWithCodeAndOffset)
{
    auto cv = big5();
    // 'a' and 'b' take four bytes each, which puts the illegal character at offset 8.
    auto [code, what] = thrown([&] { cv.convert(str(ucs4le({'a', 'b', 0xD800}))); });
    EXPECT_EQ(code, EILSEQ);
    EXPECT_NE(what.find("illegal input at byte offset 8"), std::string::npos) << what;

    // One whole character is followed by a single byte of the next, so the incomplete one starts
    // at offset 4.
    std::tie(code, what) = thrown([&] { cv.convert(str(ucs4le({'a'})) + "\x41"); });
    EXPECT_EQ(code, EINVAL);
    EXPECT_NE(what.find("incomplete character at byte offset 4"), std::string::npos) << what;

    // The conversion is still usable after a failure.
    EXPECT_EQ(cv.convert(str(ucs4le({'o', 'k'}))), "ok");
}

TEST(HostWrapper, OpenFailureThrowsTheHostsReason)
{
    // The message joins the wrapper's own text with the host's reason, and both parts are checked.
    auto [code, what] = thrown([] { gi_host::conversion::in_directory(GI_TEST_MODULE_DIR, "UCS-4LE", "../BIG5"); });
    EXPECT_EQ(code, EINVAL);
    EXPECT_NE(what.find("cannot open the conversion from UCS-4LE to ../BIG5"), std::string::npos) << what;
    EXPECT_NE(what.find("invalid code-set name"), std::string::npos) << what;
}

TEST(HostWrapper, ControlRequestsAndTheirRefusal)
{
    auto cv = big5();
    // control() returns the value as it stands after the request. With NONID_DROP set, the discard
    // query then answers 1.
    EXPECT_EQ(cv.control(CTL_SET_FLAGS, NONID_DROP), static_cast<int>(NONID_DROP));
    EXPECT_EQ(cv.control(CTL_GET_DISCARD), 1);
    EXPECT_EQ(cv.convert(str(ucs4le({'a', 0xE9}))), "a");
    EXPECT_EQ(thrown([&] { cv.control(0); }).first, ENOTSUP);
}

TEST(HostWrapper, MovedConversionIsOwnedOnce)
{
    auto a = big5();
    // Comparing the raw handle shows that a move passes on the same open conversion and leaves
    // null behind, so it is not closed twice.
    gi_host_conv *raw = a.get();
    gi_host::conversion b = std::move(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), raw);
    a = std::move(b);
    EXPECT_EQ(a.get(), raw);
    EXPECT_EQ(a.convert(str(ucs4le({0x6587}))), "\xA4\xE5");
}

// A text in pieces cut anywhere, inside characters too, gives what the
// whole text gives; illegal input and a text cut short throw with the byte
// offset in the text, after the output before it, and the stream then takes
// a new text.
TEST(HostWrapper, StreamTakesPiecesCutAnywhere)
{
    const std::string text = str(ucs4le({'a', 0x4E00, 0x4E2D, 'b'}));
    const std::string whole = big5().convert(text);
    gi_host::stream s(big5());
    for (size_t piece = 1; piece <= text.size(); ++piece) {
        SCOPED_TRACE(piece);
        std::string out;
        const auto sink = [&](const char *p, size_t n) { out.append(p, n); };
        for (size_t at = 0; at < text.size(); at += piece) s.write(std::string_view(text).substr(at, piece), sink);
        s.finish(sink);
        EXPECT_EQ(out, whole);
    }
    const struct {
        std::string text;
        int err;
        std::string what;
        std::string out;
    } failures[] = {
        {str(ucs4le({'a', 0xD800, 'b'})), EILSEQ, "illegal input at byte offset 4", "a"},
        {str(ucs4le({'a', 'b'})) + "c", EINVAL, "incomplete character at byte offset 8", "ab"},
    };
    for (const auto &f : failures) {
        std::string out;
        const auto sink = [&](const char *p, size_t n) { out.append(p, n); };
        const auto [err, what] = thrown([&] {
            for (size_t at = 0; at < f.text.size(); at += 3) s.write(std::string_view(f.text).substr(at, 3), sink);
            s.finish(sink);
        });
        EXPECT_EQ(err, f.err);
        EXPECT_EQ(what.rfind(f.what + ": ", 0), 0u) << what;
        EXPECT_EQ(out, f.out);
    }
    std::string out;
    s.write(text, [&](const char *p, size_t n) { out.append(p, n); });
    s.finish([&](const char *p, size_t n) { out.append(p, n); });
    EXPECT_EQ(out, whole);
}
