#include "tools/chained_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common.h"
#include "tools/failure.h"

namespace big5conv {
namespace {

constexpr size_t failed = static_cast<size_t>(-1);
constexpr size_t ucs4_unit = 4;
// What one character becomes at most: GI_INC_LIST_CAPACITY characters of
// up to 4 bytes.
constexpr size_t max_output_per_char = GI_INC_LIST_CAPACITY * 4;
// A single character's output larger than this is a broken encoder.
constexpr size_t max_output_buffer = size_t(1) << 24;

// Characters of many scripts: an encoder that shifts between character sets
// has some of them in a shifted one.
constexpr char32_t probes[] = {0xE9, 0x416, 0x5D0, 0x627, 0xE01, 0x3042, 0x30A2, 0x4E00, 0xAC00, 0x20AC, 0xFF21};

std::string ucs4le(std::u32string_view text)
{
    std::string s;
    for (const char32_t c : text)
        for (int i = 0; i < 4; ++i) s += static_cast<char>(c >> (8 * i) & 0xFF);
    return s;
}

// A text encoded by a fresh encoder of the C library into `name`, and
// ended; nothing where that fails (a character it lacks).
std::optional<std::string> encode_alone(const std::string &name, std::u32string_view text)
{
    iconv_t cd = iconv_open(name.c_str(), "UCS-4LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = ucs4le(text), out(64 + 16 * text.size(), '\0');
    char *p = in.data(), *o = out.data();
    size_t left = in.size(), room = out.size();
    const bool ok = iconv(cd, &p, &left, &o, &room) != failed && iconv(cd, nullptr, nullptr, &o, &room) != failed;
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

} // namespace

chained_output::chained_output(gi_host_conv *ours, std::string target, lacking what)
    : ours_(ours), target_(std::move(target)), what_(what)
{
    int translit = 0;
    if (gi_host_ctl(ours, CTL_GET_TRANSLIT, &translit) != 0 || translit != 0) per_char_ = max_output_per_char;
}

chained_output::chained_output(const std::string &target, bool translit, lacking what)
    : target_(target), translit_(translit), what_(what)
{
    cd_ = iconv_open(c_library_name().c_str(), "UCS-4LE");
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
    if (in == nullptr) return gi_host_iconv(ours_, cin, left, o, room);
    if (what_ != lacking::stop) {
        // A call that ends in E2BIG loses its count of what it dropped or
        // replaced: each takes no more characters than its output fits,
        // whatever they become, beside what the module held from before.
        const size_t fit = *room > max_output_per_char ? (*room - max_output_per_char) / per_char_ : 0;
        size_t slice = std::min(*left, std::max<size_t>(1, fit) * ucs4_unit);
        const size_t rest = *left - slice;
        const size_t r = gi_host_iconv(ours_, cin, &slice, o, room);
        *left = slice + rest;
        return r;
    }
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
        if (out.room() < out.capacity() / 2) out.flush();
        char *o = out.pos();
        size_t room = out.room();
        const size_t r = call(&p, &left, &o, &room);
        const int err = errno;
        out.advance_to(o);
        // Our module's transliterations, taken after every call: those of
        // a call that failed are done again by the next.
        int n = 0;
        if (ours_ != nullptr && (gi_host_ctl(ours_, GI_CTL_TAKE_TRANSLITERATED, &n) != 0 || n < 0)) n = 0;
        if (r != failed) {
            if (ours_ == nullptr) {
                transliterated_ += r;
            } else {
                replaced_ += r / ucs4_unit;
                transliterated_ += static_cast<uint64_t>(n);
            }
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

bool chained_output::writes_whole(const char *ucs4, size_t len)
{
    if (ours_ != nullptr) return true;
    std::string key(ucs4, len);
    const auto known = writes_whole_.find(key);
    if (known != writes_whole_.end()) return known->second;
    std::u32string text;
    for (size_t i = 0; i + ucs4_unit <= len; i += ucs4_unit) {
        const auto *b = reinterpret_cast<const unsigned char *>(ucs4 + i);
        text += static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    const bool whole = encode_alone(c_library_name(), text).has_value();
    writes_whole_.emplace(std::move(key), whole);
    return whole;
}

// What the encoder writes for "A" at the start of a text is its preamble
// and then the code of "A" (encodes_in_parts makes sure): both go.
void chained_output::skip_preamble()
{
    if (ours_ != nullptr) return;
    std::string a = ucs4le(U"A");
    char scratch[256];
    char *p = a.data(), *o = scratch;
    size_t left = a.size(), room = sizeof scratch;
    iconv(cd_, &p, &left, &o, &room);
}

// "A" is encoded alone and after itself, giving the preamble and the code
// of "A"; then each probe character that the code set has must be written
// alike alone, after "A" and after itself.
bool chained_output::encodes_in_parts() const
{
    if (ours_ != nullptr) return true;
    const std::string name = c_library_name();
    const std::optional<std::string> a = encode_alone(name, U"A"), aa = encode_alone(name, U"AA");
    if (!a || !aa || aa->size() <= a->size() || aa->compare(0, a->size(), *a) != 0) return false;
    const std::string code_a = aa->substr(a->size());
    if (a->size() < code_a.size() || a->compare(a->size() - code_a.size(), code_a.size(), code_a) != 0) return false;
    const std::string preamble = a->substr(0, a->size() - code_a.size());
    for (const char32_t c : probes) {
        const std::optional<std::string> alone = encode_alone(name, std::u32string(1, c));
        if (!alone) continue;
        if (alone->compare(0, preamble.size(), preamble) != 0) return false;
        const std::string code = alone->substr(preamble.size());
        const std::u32string mixed{U'A', c, c, U'A', c};
        if (encode_alone(name, mixed) != preamble + code_a + code + code + code_a + code) return false;
    }
    return true;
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
