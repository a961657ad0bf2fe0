// A thin C++ wrapper of the host layer: a conversion that closes itself, the
// conversion of a whole buffer into a std::string, and a stream that takes a
// text in pieces and gives its output to a sink as it comes. Failures throw
// std::system_error (errno value, generic category) with the host's message;
// the exceptions stay on this side of the C API.
#ifndef GI_HOST_GI_HOST_HPP
#define GI_HOST_GI_HOST_HPP

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/gi_host.h"

namespace gi_host {

// Throws err with what and the host's message, if any.
[[noreturn]] inline void throw_error(int err, const std::string &what)
{
    const char *detail = gi_host_last_error();
    throw std::system_error(err, std::generic_category(),
                            detail[0] != '\0' ? what + ": " + detail : what);
}

class conversion {
public:
    // Opens a conversion from `from` to `to` in the default module directory.
    conversion(const std::string &from, const std::string &to, int flags = 0)
        : conversion(gi_host_open(from.c_str(), to.c_str(), flags), from, to)
    {
    }

    // Opens a conversion with the modules of directory dir.
    static conversion in_directory(const std::string &dir, const std::string &from, const std::string &to,
                                   int flags = 0)
    {
        return conversion(gi_host_open_in(dir.c_str(), from.c_str(), to.c_str(), flags), from, to);
    }

    conversion(conversion &&other) noexcept : cv_(std::exchange(other.cv_, nullptr)) {}
    conversion &operator=(conversion &&other) noexcept
    {
        if (this != &other) gi_host_close(std::exchange(cv_, std::exchange(other.cv_, nullptr)));
        return *this;
    }
    conversion(const conversion &) = delete;
    conversion &operator=(const conversion &) = delete;
    ~conversion() { gi_host_close(cv_); }

    gi_host_conv *get() const noexcept { return cv_; }

    // Converts the whole text in, ends it with the reset call, and returns
    // the output. Throws on illegal input (EILSEQ, with its byte offset), an
    // incomplete character at the end (EINVAL) and any other failure.
    std::string convert(std::string_view in)
    {
        std::string out(in.size() + 16, '\0');
        size_t used = 0;
        const char *p = in.data();
        size_t left = in.size();
        bool ending = false;
        for (;;) {
            char *o = out.data() + used;
            size_t room = out.size() - used;
            const size_t r = gi_host_iconv(cv_, ending ? nullptr : &p, &left, &o, &room);
            used = static_cast<size_t>(o - out.data());
            if (r != static_cast<size_t>(-1)) {
                if (ending) break;
                ending = true;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            const int err = errno;
            const size_t offset = static_cast<size_t>(p - in.data());
            throw_conversion_error(err, err == EILSEQ   ? "illegal input at byte offset "
                                        : err == EINVAL ? "incomplete character at byte offset "
                                                        : "conversion failed at byte offset ",
                                   offset);
        }
        out.resize(used);
        return out;
    }

    // A control request with an int argument; returns what the module wrote
    // to the argument (or the value given, for the requests that set).
    int control(int request, int value = 0)
    {
        if (gi_host_ctl(cv_, request, &value) != 0) {
            const int err = errno;
            throw_error(err, "control request " + std::to_string(request));
        }
        return value;
    }

private:
    conversion(gi_host_conv *cv, const std::string &from, const std::string &to) : cv_(cv)
    {
        if (cv_ == nullptr) {
            const int err = errno;
            throw_error(err, "cannot open the conversion from " + from + " to " + to);
        }
    }

    [[noreturn]] void throw_conversion_error(int err, const char *what, size_t offset)
    {
        // End the text so that the conversion can be used again.
        gi_host_iconv(cv_, nullptr, nullptr, nullptr, nullptr);
        throw std::system_error(err, std::generic_category(), what + std::to_string(offset));
    }

    gi_host_conv *cv_;
};

// A text converted as it comes, in pieces cut anywhere (inside a character
// too): each piece is converted as far as its whole characters go, and the
// bytes of a character it cuts wait for the next. The output goes to a sink,
// any callable as sink(const char *data, size_t len), in pieces of at most
// 4 KiB. finish() ends the text; the stream then takes a new text.
//
//     gi_host::stream s(gi_host::conversion("UTF-8", "BIG5"));
//     while (read a piece) s.write(piece, [&](const char *p, size_t n) { out.write(p, n); });
//     s.finish(sink);
//
// Illegal input throws EILSEQ with its byte offset in the text, and finish()
// throws EINVAL when the text ends inside a character; the text is ended
// then, the output before it given to the sink. (The non-identical count of
// the calls is not kept: a call that stops for want of room or at a cut
// character returns none; see gi_host_iconv.)
class stream {
public:
    explicit stream(conversion cv) : cv_(std::move(cv)) {}

    template <typename Sink> void write(std::string_view piece, Sink &&sink)
    {
        if (!held_.empty()) {
            held_.append(piece);
            const std::string text = std::exchange(held_, std::string());
            convert(text, sink);
        } else {
            convert(piece, sink);
        }
    }

    template <typename Sink> void finish(Sink &&sink)
    {
        if (!held_.empty()) {
            const uint64_t at = offset_;
            held_.clear();
            fail(EINVAL, "incomplete character at byte offset ", at, sink);
        }
        for (;;) {
            char *o = buf_;
            size_t room = sizeof buf_;
            const size_t r = gi_host_iconv(cv_.get(), nullptr, nullptr, &o, &room);
            const int err = errno;
            sink(static_cast<const char *>(buf_), static_cast<size_t>(o - buf_));
            if (r != static_cast<size_t>(-1)) break;
            if (err != E2BIG) throw_error(err, "cannot end the text");
        }
        offset_ = 0;
    }

    // Bytes of the text taken so far (a character that waits is not).
    uint64_t offset() const noexcept { return offset_; }
    gi_host_conv *get() const noexcept { return cv_.get(); }

private:
    template <typename Sink> void convert(std::string_view text, Sink &sink)
    {
        const char *p = text.data();
        size_t left = text.size();
        while (left > 0) {
            const char *start = p;
            char *o = buf_;
            size_t room = sizeof buf_;
            const size_t r = gi_host_iconv(cv_.get(), &p, &left, &o, &room);
            const int err = errno;
            offset_ += static_cast<uint64_t>(p - start);
            sink(static_cast<const char *>(buf_), static_cast<size_t>(o - buf_));
            if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
            if (err == EINVAL) { // a character the next piece completes
                held_.assign(p, left);
                return;
            }
            fail(err, err == EILSEQ ? "illegal input at byte offset " : "conversion failed at byte offset ", offset_,
                 sink);
        }
    }

    template <typename Sink> [[noreturn]] void fail(int err, const char *what, uint64_t at, Sink &sink)
    {
        // End the text so that the stream can take another.
        char *o = buf_;
        size_t room = sizeof buf_;
        gi_host_iconv(cv_.get(), nullptr, nullptr, &o, &room);
        sink(static_cast<const char *>(buf_), static_cast<size_t>(o - buf_));
        offset_ = 0;
        held_.clear();
        throw std::system_error(err, std::generic_category(), what + std::to_string(at));
    }

    conversion cv_;
    std::string held_;  // the start of a character cut by the end of a piece
    uint64_t offset_ = 0;
    char buf_[4096];
};

} // namespace gi_host

#endif
