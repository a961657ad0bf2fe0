// What the harnesses share: the failure report, a reader over the fuzz input,
// buffers whose every byte past the end is a guard, UCS-4LE texts built from
// a compact description, and a caller's view of one conversion call.
//
// Every harness is one function, run_one(data, size), compiled both into a
// libFuzzer target and into a GoogleTest that replays committed inputs. A
// failed check calls gi_fuzz_fail, which the fuzzer defines as "report and
// abort" and the replay test as "throw".
#ifndef FUZZ_HARNESS_SUPPORT_H
#define FUZZ_HARNESS_SUPPORT_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GI_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GI_FUZZ_ASAN 1
#endif
#ifdef GI_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "generic_iconv/generic_iconv.h"

// Reports a broken property of the code under test; does not return.
[[noreturn]] void gi_fuzz_fail(const std::string &what);

namespace fuzz {

using bytes = std::vector<unsigned char>;

#define FUZZ_CHECK(cond, what)                                                                             \
    do {                                                                                                   \
        if (!(cond)) ::gi_fuzz_fail(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #cond " -- " + \
                                    std::string(what));                                                    \
    } while (0)

// Reads the fuzz input front to back; past the end every value is 0.
class reader {
public:
    reader(const uint8_t *data, size_t size) : p_(data), left_(size) {}
    uint8_t u8()
    {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
    bytes take(size_t n)
    {
        n = n < left_ ? n : left_;
        bytes b(p_, p_ + n);
        p_ += n;
        left_ -= n;
        return b;
    }
    bytes rest() { return take(left_); }
    size_t left() const { return left_; }

private:
    const uint8_t *p_;
    size_t left_;
};

// A block of exactly n bytes on the heap: with AddressSanitizer, a read or
// write one byte past its end (or before its start) stops the process.
class exact_block {
public:
    explicit exact_block(const unsigned char *src, size_t n) : mem_(new unsigned char[n == 0 ? 1 : n]), n_(n)
    {
        if (n != 0) std::memcpy(mem_.get(), src, n);
    }
    const char *data() const { return reinterpret_cast<const char *>(mem_.get()); }
    size_t size() const { return n_; }

private:
    std::unique_ptr<unsigned char[]> mem_;
    size_t n_;
};

// Output room of a call: room bytes followed by a guard that must stay
// untouched. The guard is poisoned under AddressSanitizer, so a write into
// it stops the process at once; without it the guard's bytes are checked.
class guarded_output {
public:
    static constexpr size_t GUARD = 32;
    static constexpr unsigned char FILL = 0xA5;

    explicit guarded_output(size_t room) : mem_(new unsigned char[room + GUARD]), room_(room)
    {
        std::memset(mem_.get(), FILL, room + GUARD);
#ifdef GI_FUZZ_ASAN
        ASAN_POISON_MEMORY_REGION(mem_.get() + room, GUARD);
#endif
    }
    ~guarded_output()
    {
#ifdef GI_FUZZ_ASAN
        ASAN_UNPOISON_MEMORY_REGION(mem_.get() + room_, GUARD);
#endif
    }
    guarded_output(const guarded_output &) = delete;
    guarded_output &operator=(const guarded_output &) = delete;

    char *data() { return reinterpret_cast<char *>(mem_.get()); }
    size_t room() const { return room_; }
    // The room after the first `written` bytes is as it was filled: a call
    // leaves the bytes past what it reports written as the caller gave them.
    // (Each byte equals the next: one memcmp, as fast as the fill, where a
    // loop traced by the fuzzer would take most of a run.)
    bool untouched_after(size_t written) const
    {
        if (written >= room_) return true;
        const unsigned char *rest = mem_.get() + written;
        return rest[0] == FILL && std::memcmp(rest, rest + 1, room_ - written - 1) == 0;
    }
    // The guard is as it was filled.
    bool guard_intact()
    {
#ifdef GI_FUZZ_ASAN
        ASAN_UNPOISON_MEMORY_REGION(mem_.get() + room_, GUARD);
#endif
        bool intact = true;
        for (size_t i = 0; i < GUARD; ++i) intact = intact && mem_[room_ + i] == FILL;
#ifdef GI_FUZZ_ASAN
        ASAN_POISON_MEMORY_REGION(mem_.get() + room_, GUARD);
#endif
        return intact;
    }

private:
    std::unique_ptr<unsigned char[]> mem_;
    size_t room_;
};

inline void append_ucs4le(bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Code points that exercise the reader's and the mapping's edges: the
// byte-order marks, non-characters, surrogates, the largest values, and
// characters with and without a Big5 code.
inline constexpr uint32_t INTERESTING[] = {
    0xFEFF,  0xFFFE,  0xFFFF,   0xD800,  0xDBFF,  0xDC00,   0xDFFF,     0xD7FF,     0xE000, 0x7FFFFFFF,
    0x80000000, 0xFFFFFFFF, 0xFFFE0000, 0x00E9, 0x00A1, 0x00A2, 0x0080, 0x20AC, 0x3000, 0x4E00,
    0xFF64,  0x5140,  0xFA0C,   0xFA0D,  0x55C0,  0x10000,  0x10FFFF,   0x110000,   0x02CB, 0x0451,
    0x0410,  0x2460,  0x247D,   0x7881,  0x5AFA,  0x30FE,   0xFFFD,     0x1F600,
};

// A UCS-4LE text from its description: each byte below 0x80 is that ASCII
// character (NUL included); 0x80-0xEF pick an interesting code point; 0xF0
// and two more bytes pick a row of the Big5 table (via pick_mapped); 0xF1
// and four more bytes are four raw input bytes; 0xF2 and one more byte end
// the text with 1 to 3 stray bytes; anything else is a random code point
// from the next three bytes.
template <class PickMapped>
bytes expand_text(reader &in, PickMapped pick_mapped)
{
    bytes t;
    while (in.left() > 0) {
        const uint8_t b = in.u8();
        if (b < 0x80) {
            append_ucs4le(t, b);
        } else if (b < 0xF0) {
            append_ucs4le(t, INTERESTING[(b - 0x80) % (sizeof INTERESTING / sizeof INTERESTING[0])]);
        } else if (b == 0xF0) {
            append_ucs4le(t, pick_mapped(in.u16()));
        } else if (b == 0xF1) {
            bytes raw = in.take(4);
            t.insert(t.end(), raw.begin(), raw.end());
        } else if (b == 0xF2) {
            bytes raw = in.take(1 + in.u8() % 3);
            t.insert(t.end(), raw.begin(), raw.end());
            break;
        } else {
            uint32_t v = in.u8() | in.u8() << 8 | in.u8() << 16;
            append_ucs4le(t, v);
        }
    }
    return t;
}

// What one conversion call did, as its caller sees it.
struct call_outcome {
    size_t result = 0;
    int error = 0;
    size_t consumed = 0;
    bytes out;
    bool failed() const { return result == static_cast<size_t>(-1); }
};

// Longest output of one step of the module's conversion (a hexadecimal
// escape of one character's four bytes); a call that ends with E2BIG has less
// room left than its next step needs.
inline constexpr size_t MODULE_MAX_STEP_OUTPUT = 24;

// One conversion call through conv with `room` bytes of guarded output,
// checking what must hold after every call: nothing written past the
// reported output, pointers and counts moved together, the result one of the
// documented ones, and the call stopped only for a stated reason. held_before
// is the input that earlier calls consumed and the state still holds: a
// character that takes it in counts its bytes too. unit: the bytes of the
// source's characters where they are fixed (4 for UCS-4), else 1.
template <class Convert>
call_outcome checked_call(Convert conv, const bytes &input, size_t room, size_t max_step = MODULE_MAX_STEP_OUTPUT,
                          size_t held_before = 0, size_t unit = 4)
{
    exact_block in(input.data(), input.size());
    guarded_output out(room);
    const char *ip = in.data();
    size_t il = in.size();
    char *op = out.data();
    size_t ol = room;
    errno = 12345;
    call_outcome o;
    o.result = conv(&ip, &il, &op, &ol);
    o.error = errno;

    FUZZ_CHECK(out.guard_intact(), "wrote past the output room");
    FUZZ_CHECK(ip >= in.data() && ip <= in.data() + in.size(), "input pointer outside the input");
    o.consumed = static_cast<size_t>(ip - in.data());
    FUZZ_CHECK(il == in.size() - o.consumed, "input count does not match the input pointer");
    FUZZ_CHECK(op >= out.data() && op <= out.data() + room, "output pointer outside the room");
    const size_t written = static_cast<size_t>(op - out.data());
    FUZZ_CHECK(ol == room - written, "output count does not match the output pointer");
    FUZZ_CHECK(out.untouched_after(written), "wrote past the reported output");
    o.out.assign(out.data(), out.data() + written);

    if (o.failed()) {
        FUZZ_CHECK(o.error == E2BIG || o.error == EINVAL || o.error == EILSEQ,
                   "undocumented errno " + std::to_string(o.error));
        if (o.error == E2BIG) FUZZ_CHECK(ol < max_step, "E2BIG with room for any step");
        if (o.error == EINVAL) FUZZ_CHECK(il > 0 && il < 4, "EINVAL without an incomplete last character");
        if (o.error == EILSEQ) FUZZ_CHECK(il >= unit, "EILSEQ without a character left");
    } else {
        FUZZ_CHECK(o.error == 0, "success leaves errno " + std::to_string(o.error));
        FUZZ_CHECK(o.result <= o.consumed + held_before, "more non-identical bytes than consumed");
        FUZZ_CHECK(o.result % unit == 0, "a non-identical count that is not whole characters");
    }
    return o;
}

// Ends a text with reset(&op, &ol), the conversion call without input:
// with room bytes of guarded output, and again with ample room when they do
// not suffice. Returns what it wrote.
template <class Reset>
bytes checked_end_of_text(Reset reset, size_t room)
{
    for (size_t r : {room, size_t{4096}}) {
        guarded_output out(r);
        char *op = out.data();
        size_t ol = r;
        const size_t result = reset(&op, &ol);
        FUZZ_CHECK(out.guard_intact(), "reset wrote past the output room");
        const size_t written = static_cast<size_t>(op - out.data());
        FUZZ_CHECK(ol == r - written, "reset count does not match its pointer");
        FUZZ_CHECK(out.untouched_after(written), "reset wrote past its reported output");
        if (result == 0) return bytes(out.data(), out.data() + written);
        FUZZ_CHECK(result == static_cast<size_t>(-1) && errno == E2BIG, "reset failed otherwise than E2BIG");
    }
    gi_fuzz_fail("reset with ample room failed");
}

// The UCS-4 value of four little-endian bytes, and whether the reader
// rejects it.
inline uint32_t ucs4_at(const unsigned char *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline bool illegal_ucs4(uint32_t v)
{
    return v == 0xFFFE || v == 0xFFFF || v > 0x7FFFFFFF || (v >= 0xD800 && v <= 0xDFFF);
}

inline std::string hex(const bytes &b)
{
    std::string s;
    char buf[4];
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}

} // namespace fuzz

#endif
