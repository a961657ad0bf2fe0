#include "tools/chained_output.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/failure.h"

namespace big5conv {
namespace {

constexpr size_t failed = static_cast<size_t>(-1);
constexpr size_t ucs4_unit = 4;
// A single character's output larger than this is a broken encoder.
constexpr size_t max_output_buffer = size_t(1) << 24;

} // namespace

chained_output::chained_output(gi_host_conv *ours, std::string target, lacking what)
    : ours_(ours), target_(std::move(target)), what_(what)
{
}

chained_output::chained_output(const std::string &target, bool translit, lacking what)
    : target_(target), what_(what)
{
    cd_ = iconv_open((translit ? target + "//TRANSLIT" : target).c_str(), "UCS-4LE");
    if (cd_ == reinterpret_cast<iconv_t>(-1))
        throw failure("the C library cannot encode " + target + ": " + std::strerror(errno));
}

chained_output::~chained_output()
{
    if (ours_ != nullptr) gi_host_close(ours_);
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

// One call of the encoder. Our module, where a character it lacks stops the
// text, takes one character at a time and reports it as EILSEQ (it drops
// such characters and counts them).
size_t chained_output::call(char **in, size_t *left, char **o, size_t *room)
{
    if (ours_ == nullptr) return iconv(cd_, in, left, o, room);
    const char **const cin = const_cast<const char **>(in);
    if (in == nullptr || what_ != lacking::stop) return gi_host_iconv(ours_, cin, left, o, room);
    while (*left > 0) {
        size_t one = ucs4_unit;
        char *const start = *in;
        const size_t r = gi_host_iconv(ours_, cin, &one, o, room);
        *left -= static_cast<size_t>(*in - start);
        if (r == failed) return r;
        if (r > 0) {
            *in = start;
            *left += ucs4_unit;
            errno = EILSEQ;
            return failed;
        }
    }
    return 0;
}

size_t chained_output::encode(const char *ucs4, size_t len, output_buffer &out)
{
    char *p = const_cast<char *>(ucs4);
    size_t left = len;
    while (left > 0) {
        char *o = out.pos();
        size_t room = out.room();
        const size_t r = call(&p, &left, &o, &room);
        const int err = errno;
        out.advance_to(o);
        if (r != failed) {
            if (ours_ == nullptr) transliterated_ += r; else replaced_ += r / ucs4_unit;
            continue;
        }
        if (err == E2BIG) {
            if (out.used() > 0) out.flush();
            else if (out.capacity() < max_output_buffer) out.grow();
            else throw failure("the output of one character is too large");
            continue;
        }
        if (err != EILSEQ) throw io_failure(out.name(), "cannot encode " + target_, err);
        if (what_ == lacking::stop) return static_cast<size_t>(p - ucs4) / ucs4_unit;
        ++replaced_;
        p += ucs4_unit;
        left -= ucs4_unit;
        if (what_ == lacking::replace) {
            static const char question[ucs4_unit] = {'?', 0, 0, 0};
            const lacking was = std::exchange(what_, lacking::drop);
            encode(question, sizeof question, out);
            what_ = was;
        }
    }
    return none;
}

void chained_output::end(output_buffer &out)
{
    for (;;) {
        char *o = out.pos();
        size_t room = out.room();
        const size_t r = call(nullptr, nullptr, &o, &room);
        const int err = errno;
        out.advance_to(o);
        if (r != failed) return;
        if (err != E2BIG) throw io_failure(out.name(), "cannot end the text in " + target_, err);
        if (out.used() > 0) out.flush(); else out.grow();
    }
}

} // namespace big5conv
