// Helpers for driving the engine from tests: a state that closes itself, UCS-4
// little-endian text builders, and one call's observable outcome.
#ifndef TESTS_SUPPORT_CONV_SUPPORT_H
#define TESTS_SUPPORT_CONV_SUPPORT_H

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"

namespace test {

using bytes = std::vector<unsigned char>;

// UCS-4LE bytes of the given code points.
inline bytes ucs4le(std::initializer_list<uint32_t> cps)
{
    bytes b;
    for (uint32_t cp : cps)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(cp >> (8 * i)));
    return b;
}

// UCS-4LE bytes of an ASCII text.
inline bytes ucs4le(const std::string &ascii)
{
    bytes b;
    for (unsigned char ch : ascii)
        for (int i = 0; i < 4; ++i) b.push_back(i == 0 ? ch : 0);
    return b;
}

// UCS-4LE bytes of a list of code points built at run time.
inline bytes ucs4le_of(const std::vector<uint32_t> &cps)
{
    bytes b;
    b.reserve(4 * cps.size());
    for (uint32_t cp : cps)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(cp >> (8 * i)));
    return b;
}

// The code points of UCS-4LE bytes (a count of bytes that is a multiple of 4).
inline std::vector<uint32_t> code_points_of(const bytes &ucs4le)
{
    std::vector<uint32_t> cps;
    for (size_t i = 0; i + 4 <= ucs4le.size(); i += 4)
        cps.push_back(uint32_t{ucs4le[i]} | uint32_t{ucs4le[i + 1]} << 8 | uint32_t{ucs4le[i + 2]} << 16 |
                      uint32_t{ucs4le[i + 3]} << 24);
    return cps;
}

inline bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline bytes ascii(const std::string &s) { return bytes(s.begin(), s.end()); }

// A state opened on two descriptors and closed at the end of the scope.
class state {
public:
    state(const encoding_desc *from, const encoding_desc *to, uint32_t flags = 0)
    {
        st_.from_enc = from;
        st_.to_enc = to;
        opened_ = _generic_iconv_open(&st_);
        st_.flags = flags;
    }
    state(const state &) = delete;
    state &operator=(const state &) = delete;
    ~state() { _generic_iconv_close(&st_); }
    conv_state *operator->() { return &st_; }
    conv_state *get() { return &st_; }
    bool opened() const { return opened_ == 1; }

private:
    conv_state st_{};
    int opened_ = 0;
};

// What one call did, as the caller sees it.
struct outcome {
    size_t result = 0;
    int error = 0;           // errno after the call
    size_t consumed = 0;     // input bytes the pointer advanced by
    size_t in_left = 0;      // input count on return
    size_t out_left = 0;     // output count on return
    bytes out;               // bytes before the output pointer
    bool failed() const { return result == static_cast<size_t>(-1); }
};

// One conversion call with `room` bytes of output.
inline outcome convert(conv_state *st, const bytes &in, size_t room)
{
    outcome o;
    std::vector<unsigned char> buf(room + 1, 0xEE);
    const char *ip = reinterpret_cast<const char *>(in.data());
    // A distinct non-null pointer even for empty input.
    static const unsigned char empty = 0;
    if (in.empty()) ip = reinterpret_cast<const char *>(&empty);
    const char *ip0 = ip;
    size_t il = in.size();
    char *op = reinterpret_cast<char *>(buf.data());
    size_t ol = room;
    errno = 12345;
    o.result = _generic_iconv(st, &ip, &il, &op, &ol);
    o.error = errno;
    o.consumed = static_cast<size_t>(ip - ip0);
    o.in_left = il;
    o.out_left = ol;
    o.out.assign(buf.begin(), buf.begin() + (op - reinterpret_cast<char *>(buf.data())));
    return o;
}

// A reset call; with_output false passes a null output pointer.
inline outcome reset(conv_state *st, size_t room, bool with_output = true)
{
    outcome o;
    std::vector<unsigned char> buf(room + 1, 0xEE);
    char *op = with_output ? reinterpret_cast<char *>(buf.data()) : nullptr;
    size_t ol = room;
    errno = 12345;
    o.result = _generic_iconv(st, nullptr, nullptr, &op, &ol);
    o.error = errno;
    o.out_left = ol;
    if (with_output) o.out.assign(buf.begin(), buf.begin() + (op - reinterpret_cast<char *>(buf.data())));
    return o;
}

} // namespace test

#endif
