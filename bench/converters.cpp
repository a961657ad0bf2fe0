/*
 * Wraps three families of converters, a loaded iconv module, the C library's iconv and ICU, behind
 * one interface, so that a benchmark can run the same text through each. In each wrapper, convert
 * does a whole text, either with the full output area or in small calls that carry on where the
 * last one stopped, while map_one asks about a single code point and gives nullopt when the target
 * lacks it. Both use the same descriptors or converters, which are opened in the constructor and
 * carry state between calls, so an object serves one conversion at a time. Failures are thrown as
 * runtime_error with the converter's name in front. At the end, common_pools uses map_one to pick
 * characters on which the converters agree.
 */
#include "bench/converters.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench/module_file.h"
#include "generic_iconv/iconv_common.h"
#include "tests/support/module_loader.h"

namespace bench {

namespace {

[[noreturn]] void fail(const std::string &who, const std::string &what)
{
    throw std::runtime_error(who + ": " + what);
}

std::string errno_text(int e) { return std::string(std::strerror(e)) + " (errno " + std::to_string(e) + ")"; }

// The escape of four input bytes: "NI--" and two upper-case hex digits for
// each byte, first byte first.
void hex_escape(const unsigned char *bytes, char *out)
{
    // Writes 24 bytes without a terminator, so the caller must have that much room. U+4E00 as
    // UCS-4LE is 00 4E 00 00 and becomes "NI--00NI--4ENI--00NI--00".
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        std::memcpy(out, "NI--", 4);
        out[4] = digits[bytes[i] >> 4];
        out[5] = digits[bytes[i] & 0xF];
        out += 6;
    }
}

void put_ucs4le(uint32_t c, unsigned char *b)
{
    // Shifting makes the result little-endian whatever the host's byte order: 0x4E00 gives 00 4E
    // 00 00.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(c >> (8 * i));
}

// Where the calls of one conversion write: the output area, and the room of
// the current call.
struct output_cursor {
    // pos is handed to the converters by reference and moves as they write, so the room is worked
    // out anew for each call. With 5 bytes left, a small call gets at most 5. Once nothing is left
    // the room is 0, the call makes no progress, and the loops below end in an error instead of
    // spinning.
    char *pos;
    char *end;
    calls mode;
    size_t room_of_next_call() const
    {
        size_t left = static_cast<size_t>(end - pos);
        return mode == calls::small ? std::min(left, SMALL_CALL_ROOM) : left;
    }
};

class module_impl final : public module_converter {
public:
    module_impl(const std::string &path, std::string label, std::optional<std::string> kernel)
        : m_(path), path_(path), name_(std::move(label)), kernel_(std::move(kernel))
    {
        // Both descriptors are opened once here, so convert measures conversion without the cost
        // of opening: index 0 has the default flags, index 1 writes escapes.
        cd_[0] = m_.open_attr(0, nullptr);
        cd_[1] = m_.open_attr(NONID_TO_HEX, nullptr);
        for (void *cd : cd_)
            if (cd == GI_ICV_FAILED_HANDLE) fail(name(), "_icv_open_attr: " + errno_text(errno));
        // BIG5's modules export its table; those of another variant (CP950)
        // have none to give, and are not asked for one.
        if (auto *tab = static_cast<const big5_map_entry *>(dlsym(m_.lib, "unicode_big5_tab")))
            table_ = {tab, UNICODE_BIG5_TAB_ROWS};
    }
    ~module_impl() override
    {
        for (void *cd : cd_)
            if (cd != GI_ICV_FAILED_HANDLE) m_.close(cd);
    }

    const char *name() const override { return name_.c_str(); }
    const char *unmappable_note(unmappable how) const override
    {
        return how == unmappable::hex ? "flag NONID_TO_HEX" : "default flags";
    }
    std::span<const big5_map_entry> table() const override { return table_; }
    const std::string &path() const override { return path_; }
    std::string kernel() const override
    {
        // The scope object must be alive while the module is asked, since it puts the requested
        // kernel in force. A module without the query function is reported as "general".
        const test::kernel_scope k(m_, kernel_name());
        return m_.kernel_in_use != nullptr ? m_.kernel_in_use() : "general";
    }

    std::optional<allocation_tally> state_allocation(std::span<const unsigned char> sample) override
    {
        void *cd = GI_ICV_FAILED_HANDLE;
        // The output buffer is allocated before the measured lambda, so that it does not count
        // towards the module's own allocations.
        std::vector<unsigned char> out(sample.size() * 4 + 64);
        const test::kernel_scope k(m_, kernel_name());
        std::optional<allocation_tally> t = allocations_of([&] {
            // A descriptor of its own is opened inside the lambda, because the cost of opening is
            // part of the tally; cd_ was opened long before. The conversion and the reset follow,
            // so that state allocated only on use is counted too.
            cd = m_.open_attr(0, nullptr);
            if (cd == GI_ICV_FAILED_HANDLE) return;
            auto *ip = reinterpret_cast<const char *>(sample.data());
            size_t il = sample.size(), ol = out.size();
            char *op = reinterpret_cast<char *>(out.data());
            m_.iconv(cd, &ip, &il, &op, &ol);
            m_.iconv(cd, nullptr, nullptr, &op, &ol);
        });
        // A failed open only returns from the lambda; the exception is raised here, outside the
        // measured part.
        if (cd == GI_ICV_FAILED_HANDLE) fail(name(), "_icv_open_attr: " + errno_text(errno));
        m_.close(cd);
        return t;
    }

    size_t convert(std::span<const unsigned char> in, unmappable how, calls mode,
                   std::span<unsigned char> out) override
    {
        // Lives until the function returns, so the loop and the final reset run under the same
        // kernel.
        const test::kernel_scope k(m_, kernel_name());
        void *cd = cd_[how == unmappable::hex ? 1 : 0];
        auto *ip = reinterpret_cast<const char *>(in.data());
        size_t il = in.size();
        output_cursor o{reinterpret_cast<char *>(out.data()), reinterpret_cast<char *>(out.data() + out.size()), mode};
        // The module advances ip and lowers il itself, so each round resumes at the first
        // unconverted byte. Empty input skips the loop and goes straight to the reset.
        while (il > 0) {
            size_t ol = o.room_of_next_call();
            const char *before = ip;
            if (m_.iconv(cd, &ip, &il, &o.pos, &ol) == static_cast<size_t>(-1)) {
                int e = errno;
                // A small call ends with E2BIG when its room is full; that
                // is the point of it, as long as it got somewhere.
                if (!(e == E2BIG && mode == calls::small && ip != before)) fail(name(), "_icv_iconv: " + errno_text(e));
            }
        }
        // The reset call, with no input, may still write bytes. It gets all the room that is left,
        // even in small mode, and what it writes counts in the returned length.
        size_t ol = static_cast<size_t>(o.end - o.pos);
        if (m_.iconv(cd, nullptr, nullptr, &o.pos, &ol) == static_cast<size_t>(-1))
            fail(name(), "reset: " + errno_text(errno));
        return static_cast<size_t>(o.pos - reinterpret_cast<char *>(out.data()));
    }

    std::optional<std::string> map_one(uint32_t c) override
    {
        unsigned char b[4];
        put_ucs4le(c, b);
        test::call_result r = test::icv_convert(m_, cd_[0], {b, b + 4}, 8);
        if (r.failed()) fail(name(), "U+" + std::to_string(c) + ": " + errno_text(r.error));
        size_t ol = 8;
        // cd_[0] is also the descriptor of convert, so it is put back in its initial state.
        // Anything the reset writes goes to sink and stays out of the mapping.
        char sink[8], *op = sink;
        m_.iconv(cd_[0], nullptr, nullptr, &op, &ol);
        if (r.result != 0) return std::nullopt; // converted non-identically: "?"
        return r.out;
    }

private:
    const char *kernel_name() const { return kernel_ ? kernel_->c_str() : nullptr; }

    // Declared first, so it is destroyed last: the descriptors are closed in the destructor's body
    // while the module is still there.
    test::module m_;
    std::string path_;
    std::string name_;
    std::optional<std::string> kernel_; // none: the module's choice
    void *cd_[2] = {GI_ICV_FAILED_HANDLE, GI_ICV_FAILED_HANDLE};
    // Points into the module's own memory, so it is good only as long as this object. It stays
    // empty when the module exports no table.
    std::span<const big5_map_entry> table_;
};

class iconv_impl final : public converter {
public:
    // unmappable_width: the input bytes of a character that the target
    // lacks, which the caller's loop skips (4 for UCS-4LE); 0: the input
    // has none, and EILSEQ is a failure.
    iconv_impl(const char *to, const char *from, const char *label, bool translit, size_t unmappable_width)
        : name_(label), translit_(translit), width_(unmappable_width), cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) fail(name(), "iconv_open: " + errno_text(errno));
    }
    ~iconv_impl() override { iconv_close(cd_); }

    const char *name() const override { return name_; }
    const char *unmappable_note(unmappable how) const override
    {
        if (translit_) return "its transliteration writes \"?\"";
        return how == unmappable::hex ? "caller writes the escape on EILSEQ, skips 4 bytes"
                                      : "caller writes \"?\" on EILSEQ, skips 4 bytes";
    }
    bool does(unmappable how, bool text_has_unmappable) const override
    {
        // A descriptor without transliteration can do either replacement, as the loop in convert
        // writes it. The transliterating one is of use only for "?", and only on text that has
        // something to replace.
        return !translit_ || (how == unmappable::question && text_has_unmappable);
    }

    size_t convert(std::span<const unsigned char> in, unmappable how, calls mode,
                   std::span<unsigned char> out) override
    {
        // iconv takes a pointer to non-const input although it does not write there, hence the
        // cast.
        auto *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
        size_t il = in.size();
        output_cursor o{reinterpret_cast<char *>(out.data()), reinterpret_cast<char *>(out.data() + out.size()), mode};
        // The caller's output area of the current call, which the
        // replacements it writes itself also fill.
        size_t room = o.room_of_next_call();
        // True while nothing has been written to the current area. It tells an area too small for
        // even one character, which is an error, from one that has simply filled up.
        bool fresh = true;
        for (;;) {
            size_t ol = room;
            const char *before = ip;
            size_t r = iconv(cd_, &ip, &il, &o.pos, &ol);
            // What iconv left of this area is shared with the replacements. If 30 bytes remain, an
            // escape takes 24 and the next iconv call gets 6.
            room = ol;
            if (r != static_cast<size_t>(-1)) break;
            int e = errno;
            // Input may stand still although the area was used: after a replacement has filled it,
            // iconv can return E2BIG at once. An area that is not fresh therefore counts as
            // progress too.
            bool progress = ip != before || !fresh;
            fresh = false;
            // iconv stops with ip at the character it could not convert, so a whole character of
            // width_ bytes can be replaced and skipped. With a width_ of 0, EILSEQ falls through
            // to the failure below.
            if (e == EILSEQ && width_ > 0 && il >= width_) {
                size_t n = how == unmappable::hex ? HEX_ESCAPE_BYTES : 1;
                if (room < n) {
                    // In the other mode the area was already all the output there is, so no new
                    // one can be had.
                    if (mode != calls::small) fail(name(), "no room for the replacement");
                    // The rest of the old area is given up as room, not as space: the new area
                    // begins at the same o.pos, so the output has no gap.
                    room = o.room_of_next_call();
                    fresh = true;
                }
                if (how == unmappable::hex) hex_escape(reinterpret_cast<unsigned char *>(ip), o.pos);
                else *o.pos = '?';
                o.pos += n;
                room -= n;
                ip += width_;
                il -= width_;
            } else if (e == E2BIG && mode == calls::small && progress) {
                room = o.room_of_next_call();
                fresh = true;
            } else {
                fail(name(), "iconv: " + errno_text(e));
            }
        }
        size_t ol = static_cast<size_t>(o.end - o.pos);
        if (iconv(cd_, nullptr, nullptr, &o.pos, &ol) == static_cast<size_t>(-1))
            fail(name(), "reset: " + errno_text(errno));
        return static_cast<size_t>(o.pos - reinterpret_cast<char *>(out.data()));
    }

    std::optional<std::string> map_one(uint32_t c) override
    {
        unsigned char b[4];
        put_ucs4le(c, b);
        char buf[8];
        auto *ip = reinterpret_cast<char *>(b);
        size_t il = 4, ol = sizeof buf;
        char *op = buf;
        size_t r = iconv(cd_, &ip, &il, &op, &ol);
        // Saved before the reset below, which may change errno. The reset is needed on every path,
        // as convert uses the same descriptor.
        int e = errno;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (r == static_cast<size_t>(-1)) {
            if (e == EILSEQ) return std::nullopt;
            fail(name(), "iconv: " + errno_text(e));
        }
        // A real question mark, U+003F, also comes out as "?", but with r equal to 0, since iconv
        // counts only irreversible conversions. The test on r keeps it mappable.
        std::string bytes(buf, op);
        // Transliterated to "?" for want of a substitute: unmappable.
        if (translit_ && r > 0 && bytes == "?") return std::nullopt;
        return bytes;
    }

private:
    // Only the pointer is kept, so the label must outlive the converter; string literals do.
    const char *name_;
    bool translit_;
    size_t width_;
    iconv_t cd_;
};

// Writes a character that Big5 lacks as the escape of its UTF-32LE bytes,
// which are those of the input.
void U_CALLCONV hex_escape_callback(const void *, UConverterFromUnicodeArgs *args, const UChar *, int32_t,
                                    UChar32 c, UConverterCallbackReason reason, UErrorCode *err)
{
    // For any other reason the error code is left as it came, so malformed input still stops the
    // conversion. For an unassigned character it is cleared, which lets ICU carry on after the
    // escape.
    if (reason != UCNV_UNASSIGNED) return;
    unsigned char b[4];
    put_ucs4le(static_cast<uint32_t>(c), b);
    char esc[HEX_ESCAPE_BYTES];
    hex_escape(b, esc);
    *err = U_ZERO_ERROR;
    // Writing through ICU's helper instead of straight to the target leaves a full target to ICU:
    // it keeps the excess in the converter and delivers it on the next call.
    ucnv_cbFromUWriteBytes(args, esc, HEX_ESCAPE_BYTES, 0, err);
}

class icu_impl final : public converter {
public:
    // From the ICU converter called from to the one called to, one of them
    // "Big5"; unmappable characters (only when writing Big5) by the
    // substitution string or the escape callback, bytes that are not the
    // source's stop the conversion.
    icu_impl(const char *from, const char *to, const char *label)
        : name_(label), writes_big5_(std::strcmp(to, "Big5") == 0)
    {
        UErrorCode err = U_ZERO_ERROR;
        // ICU functions do nothing when err already holds a failure, so one check after the whole
        // series catches the first error.
        from_ = ucnv_open(from, &err);
        for (auto &c : to_) c = ucnv_open(to, &err);
        probe_ = ucnv_open(to, &err);
        check(err, "ucnv_open");
        ucnv_setToUCallBack(from_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (writes_big5_) {
            ucnv_setSubstChars(to_[0], "?", 1, &err);
            ucnv_setFromUCallBack(to_[1], hex_escape_callback, nullptr, nullptr, nullptr, &err);
        }
        // The probe stops at an unmappable character where to_ would replace it, which is how
        // map_one can tell a missing character from a real "?".
        ucnv_setFromUCallBack(probe_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        check(err, "setting up the converters");
    }
    ~icu_impl() override
    {
        ucnv_close(from_);
        for (auto *c : to_) ucnv_close(c);
        ucnv_close(probe_);
    }

    const char *name() const override { return name_; }
    const char *unmappable_note(unmappable how) const override
    {
        return how == unmappable::hex ? "from-Unicode callback writes the escape" : "substitution string \"?\"";
    }

    size_t convert(std::span<const unsigned char> in, unmappable how, calls mode,
                   std::span<unsigned char> out) override
    {
        return run(to_[how == unmappable::hex ? 1 : 0], in, mode, out);
    }

    std::optional<std::string> map_one(uint32_t c) override
    {
        unsigned char b[4];
        put_ucs4le(c, b);
        char buf[8];
        UErrorCode err = U_ZERO_ERROR;
        const char *src = reinterpret_cast<const char *>(b);
        char *dst = buf;
        UChar *ps = pivot_, *pt = pivot_;
        // Reset and flush are both true, so each lookup is a complete conversion and nothing of an
        // earlier one, which shared from_ and pivot_, remains.
        ucnv_convertEx(probe_, from_, &dst, buf + sizeof buf, &src, src + 4, pivot_, &ps, &pt, pivot_ + PIVOT_UNITS,
                       true, true, &err);
        if (err == U_INVALID_CHAR_FOUND) return std::nullopt;
        check(err, "ucnv_convertEx");
        return std::string(buf, dst);
    }

private:
    // The pivot between the two converters, in UTF-16 units.
    static constexpr size_t PIVOT_UNITS = 1024;

    void check(UErrorCode err, const char *what) const
    {
        // U_FAILURE is false for warnings, such as the one ICU gives when the output exactly fills
        // its room and no terminator fits.
        if (U_FAILURE(err)) fail(name(), std::string(what) + ": " + u_errorName(err));
    }

    size_t run(UConverter *to, std::span<const unsigned char> in, calls mode, std::span<unsigned char> out)
    {
        auto *src = reinterpret_cast<const char *>(in.data());
        const char *src_end = src + in.size();
        output_cursor o{reinterpret_cast<char *>(out.data()), reinterpret_cast<char *>(out.data() + out.size()), mode};
        // These two outlive the single call: UTF-16 units that were read but did not fit in the
        // output wait in the pivot between them for the next round.
        UChar *ps = pivot_, *pt = pivot_;
        bool reset = true;
        for (;;) {
            // Cleared in every round, as ICU would refuse to work with the overflow error of the
            // round before.
            UErrorCode err = U_ZERO_ERROR;
            char *before = o.pos;
            ucnv_convertEx(to, from_, &o.pos, o.pos + o.room_of_next_call(), &src, src_end, pivot_, &ps, &pt,
                           pivot_ + PIVOT_UNITS, reset, true, &err);
            // Only the first call may reset. A later reset would throw away the units waiting in
            // the pivot and any bytes held in the converters.
            reset = false;
            if (err == U_BUFFER_OVERFLOW_ERROR && mode == calls::small && o.pos != before) continue;
            check(err, "ucnv_convertEx");
            break;
        }
        return static_cast<size_t>(o.pos - reinterpret_cast<char *>(out.data()));
    }

    const char *name_;
    bool writes_big5_;
    UConverter *from_ = nullptr;
    UConverter *to_[2] = {nullptr, nullptr};
    UConverter *probe_ = nullptr;
    UChar pivot_[PIVOT_UNITS];
};

} // namespace

std::unique_ptr<module_converter> open_module(const std::string &path, std::string name,
                                              std::optional<std::string> kernel)
{
    return std::make_unique<module_impl>(path, std::move(name), std::move(kernel));
}
std::unique_ptr<converter> open_iconv(const char *from, const char *to, const char *label)
{
    // Both encodings have four bytes to a character, so the loop in convert can step over one that
    // the target lacks. For other sources the width is 0 and EILSEQ is an error.
    const bool ucs4 = std::strcmp(from, "UCS-4LE") == 0 || std::strcmp(from, "WCHAR_T") == 0;
    return std::make_unique<iconv_impl>(to, from, label, false, ucs4 ? 4 : 0);
}
std::unique_ptr<converter> open_iconv_translit()
{
    return std::make_unique<iconv_impl>("BIG5//TRANSLIT", "UCS-4LE", "iconv//TRANSLIT", true, 4);
}
std::unique_ptr<converter> open_icu(const char *from, const char *to)
{
    return std::make_unique<icu_impl>(from, to, "ICU");
}

char_pools common_pools(module_converter &module, const std::vector<converter *> &all)
{
    char_pools p;
    // True when every converter in the list gives exactly want; with nullopt as want, when every
    // one of them lacks the character.
    auto all_agree = [&](uint32_t c, const std::optional<std::string> &want) {
        return std::all_of(all.begin(), all.end(), [&](converter *conv) { return conv->map_one(c) == want; });
    };
    for (const big5_map_entry &e : module.table()) {
        // Keeps the range of Big5's frequently used hanzi. The code is then split into its two
        // bytes, high byte first, to compare with the converters' output: 0xA440 becomes A4 40. A
        // module without a table yields no hanzi.
        if (e.to_code < 0xA440 || e.to_code > 0xC67E) continue;
        std::string bytes{static_cast<char>(e.to_code >> 8), static_cast<char>(e.to_code & 0xFF)};
        if (all_agree(e.from_code, bytes)) p.hanzi.push_back(e.from_code);
    }
    for (uint32_t c : punctuation_candidates()) {
        std::optional<std::string> bytes = module.map_one(c);
        // Hanzi and unmappable candidates on which the converters differ are quietly dropped, but
        // punctuation must be mapped alike by all, or the whole selection fails.
        if (!bytes || !all_agree(c, bytes))
            throw std::runtime_error("the converters disagree on punctuation U+" + std::to_string(c));
        p.punctuation.push_back(c);
    }
    for (uint32_t c : unmappable_candidates())
        if (all_agree(c, std::nullopt)) p.unmappable.push_back(c);
    return p;
}

std::string libc_version() { return std::string("glibc ") + gnu_get_libc_version(); }

std::string icu_version()
{
    UVersionInfo v;
    u_getVersion(v);
    char s[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, s);
    return std::string("ICU ") + s;
}

} // namespace bench
