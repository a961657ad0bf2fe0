// The engine converts the text in long runs. What it leaves to the codec:
//
// - Illegal characters (lone surrogates, U+FFFE, U+FFFF) under a behaviour
//   the engine lacks: the engine stops in front of them (EILSEQ).
// - Characters Big5 lacks under strict or a Python handler: the engine writes
//   "?" and counts them. In a run that reports a count, the first of them is
//   where the bytes written and the characters, walked side by side, first
//   show a "?" for a character that is not "?" itself. When escapes are
//   restored (their bytes can be anything), the run is converted again in
//   halves, from a checkpoint, until the first such character is found.
// - U+FEFF, which the engine's UCS-4 reader takes for a byte-order mark and
//   skips. In a str it is a character like any other (ZERO WIDTH NO-BREAK
//   SPACE) that Big5 lacks, so runs end in front of it and the codec gives
//   it the treatment of a character Big5 lacks.

#include "python/src/encode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "encodings/BIG5.h"
#include "python/src/byte_output.h"
#include "python/src/errors.h"
#include "python/src/gil.h"
#include "python/src/encode_index_run.h"
#include "python/src/widen.h"

namespace big5py {

namespace {

// Characters widened to UCS-4 for one engine call.
constexpr Py_ssize_t WIDEN_CHUNK = 2048;
// Characters the engine converts from one that the index has no entry for,
// before the index takes over again: a few, so that it soon does, and some,
// so that dense special characters do not cost an engine call each.
constexpr Py_ssize_t ENGINE_PIECE = 16;
// The longest run converted between looks for U+FEFF; after a character the
// engine left to the codec, runs start short and double, so that dense
// errors are not found by halving long runs over and over.
constexpr Py_ssize_t RUN_MAX = 1 << 16;
constexpr Py_ssize_t RUN_AFTER_ERROR = 64;

constexpr Py_UCS4 ZERO_WIDTH_NO_BREAK_SPACE = 0xFEFF;

uint32_t engine_flags(on_error mode, const encode_options &o)
{
    uint32_t f = o.restore;
    if (o.translit) f |= NONID_TRANSLIT;
    switch (mode) {
    case on_error::ignore:
        f |= ILSEQ_DROP | (o.translit ? 0 : NONID_DROP);
        break;
    case on_error::replace:
        f |= STR_REPLACE_BAD;
        break;
    case on_error::hex:
        f |= ILSEQ_TO_HEX | (o.translit ? 0 : NONID_TO_HEX);
        break;
    case on_error::strict:
    case on_error::handler:
        break;
    }
    return f;
}

// "NI--" and two hex digits for each byte of the character in UCS-4LE, as
// the engine escapes a character Big5 lacks.
void unmappable_escape(Py_UCS4 c, char out[24])
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        const unsigned b = (c >> (8 * i)) & 0xFF;
        std::memcpy(out + 6 * i, "NI--", 4);
        out[6 * i + 4] = digits[b >> 4];
        out[6 * i + 5] = digits[b & 0xF];
    }
}

// How a run of the text went.
struct run_result {
    bool ok = true;         // false: a Python error is set
    bool illegal = false;   // the engine stopped in front of the character at `at`
    Py_ssize_t at = 0;
    size_t unmappable = 0;  // the engine's count of bytes converted non-identically (not 0: some were)
};

class encoder {
public:
    encoder(engine_state &es, PyObject *text, error_policy &policy, const encode_options &options, byte_output &out)
        : es_(es), policy_(policy), options_(options), out_(out), kind_(PyUnicode_KIND(text)),
          data_(PyUnicode_DATA(text)), length_(PyUnicode_GET_LENGTH(text)),
          find_unmappable_(!options.translit &&
                           (policy.mode() == on_error::strict || policy.mode() == on_error::handler)),
          by_index_(options.by_index && options.restore == 0 && kind_ != PyUnicode_4BYTE_KIND &&
                    options.set == code_set::big5),
          error_(text, codec_name(es.set()))
    {
    }

    bool run(bool final);

private:
    // The state and output at a point of the text, to go back to.
    struct checkpoint {
        size_t used;
        conv_state st;
    };
    checkpoint save() const { return {out_.used(), es_.st}; }
    void restore(const checkpoint &c)
    {
        out_.truncate(c.used);
        es_.st = c.st;
    }

    Py_ssize_t find_mark(Py_ssize_t from, Py_ssize_t to) const;
    const char *ucs4_at(Py_ssize_t pos, Py_ssize_t n);
    Py_ssize_t by_index(Py_ssize_t pos, Py_ssize_t n);
    run_result convert(Py_ssize_t from, Py_ssize_t to);
    Py_ssize_t replacement_written(Py_ssize_t from, Py_ssize_t to);
    Py_ssize_t first_unmappable(Py_ssize_t lo, Py_ssize_t hi);
    Py_ssize_t left_to_codec(Py_ssize_t k, bool illegal);
    bool flush_held();
    bool write_literal(const char *p, size_t n);
    bool write_replacement(PyObject *replacement);

    engine_state &es_;
    error_policy &policy_;
    const encode_options &options_;
    byte_output &out_;
    const int kind_;
    const void *const data_;
    const Py_ssize_t length_;
    const bool find_unmappable_;
    // The common characters straight from the str (encode_index_run.h): with
    // one or two bytes a character, when no escapes are restored (the engine
    // holds the start of an escape back, and its characters are ASCII).
    const bool by_index_;
    checkpoint run_start_; // where the current run began, when unmappable characters are looked for
    codec_error error_;
    alignas(16) uint32_t widened_[WIDEN_CHUNK];
};

// The first U+FEFF of text[from:to], -1 when there is none.
Py_ssize_t encoder::find_mark(Py_ssize_t from, Py_ssize_t to) const
{
    const auto n = static_cast<size_t>(to - from);
    size_t i = n;
    if (kind_ == PyUnicode_2BYTE_KIND)
        i = find_char(static_cast<const Py_UCS2 *>(data_) + from, n, static_cast<Py_UCS2>(ZERO_WIDTH_NO_BREAK_SPACE));
    else if (kind_ == PyUnicode_4BYTE_KIND)
        i = find_char(static_cast<const Py_UCS4 *>(data_) + from, n, ZERO_WIDTH_NO_BREAK_SPACE);
    return i == n ? -1 : from + static_cast<Py_ssize_t>(i);
}

const char *encoder::ucs4_at(Py_ssize_t pos, Py_ssize_t n)
{
    const auto count = static_cast<size_t>(n);
    switch (kind_) {
    case PyUnicode_1BYTE_KIND:
        widen(static_cast<const Py_UCS1 *>(data_) + pos, count, widened_);
        return reinterpret_cast<const char *>(widened_);
    case PyUnicode_2BYTE_KIND:
        widen(static_cast<const Py_UCS2 *>(data_) + pos, count, widened_);
        return reinterpret_cast<const char *>(widened_);
    default:
        return reinterpret_cast<const char *>(widen(static_cast<const Py_UCS4 *>(data_) + pos, count, widened_));
    }
}

// Writes the characters of text[pos:pos + n] that index_run converts, the
// output having room for two bytes a character; returns how many.
Py_ssize_t encoder::by_index(Py_ssize_t pos, Py_ssize_t n)
{
    auto *out = reinterpret_cast<unsigned char *>(out_.cur);
    const auto count = static_cast<size_t>(n);
    const size_t done = kind_ == PyUnicode_1BYTE_KIND
                            ? index_run(static_cast<const Py_UCS1 *>(data_) + pos, count, out)
                            : index_run(static_cast<const Py_UCS2 *>(data_) + pos, count, out);
    const auto written = static_cast<size_t>(out - reinterpret_cast<unsigned char *>(out_.cur));
    out_.cur += written;
    out_.room -= written;
    return static_cast<Py_ssize_t>(done);
}

// Converts text[from:to], appending to the output, until the end or until
// the engine stops in front of an illegal character.
run_result encoder::convert(Py_ssize_t from, Py_ssize_t to)
{
    run_result r;
    const bool in_place = kind_ == PyUnicode_4BYTE_KIND && std::endian::native == std::endian::little;
    gil_window gil(to - from >= GIL_FREE_MIN);
    for (Py_ssize_t pos = from; pos < to;) {
        if (by_index_) {
            // Two bytes a character, the most a character with an entry
            // takes (the output starts with that much for the whole text).
            if (out_.room < 2 * static_cast<size_t>(to - pos)) {
                gil.hold();
                if (!out_.reserve(2 * static_cast<size_t>(to - pos))) {
                    r.ok = false;
                    return r;
                }
                gil.release();
            }
            pos += by_index(pos, to - pos);
            if (pos == to) break;
        }
        const Py_ssize_t n = in_place ? to - pos : std::min(to - pos, by_index_ ? ENGINE_PIECE : WIDEN_CHUNK);
        const char *in = ucs4_at(pos, n);
        size_t left = static_cast<size_t>(n) * 4;
        for (;;) {
            const size_t rc = _generic_iconv(&es_.st, &in, &left, &out_.cur, &out_.room);
            if (rc != static_cast<size_t>(-1)) {
                r.unmappable += rc;
                break;
            }
            const int e = errno;
            r.unmappable += es_.st.irrev_count;
            gil.hold();
            if (e == E2BIG) {
                // Room for two bytes a character more, at the least.
                if (!out_.reserve(out_.room + 64 + left / 2)) {
                    r.ok = false;
                    return r;
                }
                gil.release();
                continue;
            }
            if (e == EILSEQ) {
                r.illegal = true;
                r.at = pos + static_cast<Py_ssize_t>((static_cast<size_t>(n) * 4 - left) / 4);
                return r;
            }
            // The input is whole characters, so nothing else can happen.
            PyErr_Format(PyExc_SystemError, "big5-gi: the engine failed: %s", std::strerror(e));
            r.ok = false;
            return r;
        }
        pos += n;
    }
    return r;
}

// The first character of text[from:to] for which the engine wrote its
// replacement, the run having been converted from run_start_ with nothing
// restored: a Big5 character is one byte below 0x80 (the ASCII character
// itself) or two bytes of which the first is 0x81 or above, so the first
// "?" written for a character that is not ASCII is the replacement. The
// output is cut in front of it; the state holds nothing between characters
// then. -1 when there is none (the caller then halves the run).
Py_ssize_t encoder::replacement_written(Py_ssize_t from, Py_ssize_t to)
{
    const unsigned char replacement = static_cast<unsigned char>(big5_desc.non_id_char[0]);
    const char *const base = out_.at(0);
    size_t o = run_start_.used;
    const size_t written = out_.used();
    for (Py_ssize_t i = from; i < to && o < written; ++i) {
        if (PyUnicode_READ(kind_, data_, i) < 0x80) {
            ++o;
        } else if (static_cast<unsigned char>(base[o]) == replacement) {
            out_.truncate(o);
            return i;
        } else {
            o += 2;
        }
    }
    return -1;
}

// The first character of text[lo:hi] that Big5 lacks, there being one and
// the output and state being those at lo. On return they are those in front
// of that character. -1 with an error set.
Py_ssize_t encoder::first_unmappable(Py_ssize_t lo, Py_ssize_t hi)
{
    while (hi - lo > 1) {
        const Py_ssize_t mid = lo + (hi - lo) / 2;
        const checkpoint at_lo = save();
        const run_result r = convert(lo, mid);
        if (!r.ok) return -1;
        if (r.unmappable != 0 || r.illegal) {
            restore(at_lo);
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return lo;
}

// Deals with the character at k that the engine left to the codec: writes
// what errors= asks for or raises. Returns where to go on, -1 with an error
// set.
Py_ssize_t encoder::left_to_codec(Py_ssize_t k, bool illegal)
{
    const on_error mode = policy_.mode();
    if (!illegal && (options_.translit || (mode != on_error::strict && mode != on_error::handler))) {
        // U+FEFF under a behaviour the engine has: what the engine writes
        // for a character Big5 lacks (the transliteration module has no
        // substitute for it).
        char escape[24];
        bool ok = true;
        if (mode == on_error::hex && !options_.translit) {
            unmappable_escape(PyUnicode_READ(kind_, data_, k), escape);
            ok = write_literal(escape, sizeof escape);
        } else if (mode != on_error::ignore || options_.translit) {
            ok = write_literal("?", 1);
        }
        return ok ? k + 1 : -1;
    }
    const char *reason = illegal ? "illegal character" : "character not in Big5";
    if (mode == on_error::strict) {
        error_.raise(k, k + 1, reason);
        return -1;
    }
    PyObject *handler = policy_.handler();
    if (handler == nullptr) return -1;
    handler_answer answer;
    if (!error_.ask(handler, k, k + 1, reason, answer)) return -1;
    const bool ok = write_replacement(answer.replacement);
    Py_DECREF(answer.replacement);
    return ok ? answer.resume : -1;
}

// Writes what the state holds back (the start of an escape that the next
// character ends) as text, so that what the codec writes comes after it.
// Only hex restoration holds characters back.
bool encoder::flush_held()
{
    // Only escapes being restored, or a BIG5-HKSCS letter, are ever held.
    if (options_.restore == 0 && options_.set == code_set::big5) return true;
    for (;;) {
        if (_generic_iconv(&es_.st, nullptr, nullptr, &out_.cur, &out_.room) != static_cast<size_t>(-1)) return true;
        if (errno != E2BIG) {
            PyErr_SetFromErrno(PyExc_OSError);
            return false;
        }
        if (!out_.reserve(out_.room + 64)) return false;
    }
}

bool encoder::write_literal(const char *p, size_t n)
{
    return flush_held() && out_.append(p, n);
}

// A handler's replacement: bytes as they are, a str encoded strictly with
// the same state (as Python's own codecs encode it).
bool encoder::write_replacement(PyObject *replacement)
{
    if (PyBytes_Check(replacement))
        return write_literal(PyBytes_AS_STRING(replacement), static_cast<size_t>(PyBytes_GET_SIZE(replacement)));
    if (!flush_held()) return false;
    const uint32_t flags = es_.st.flags;
    es_.st.flags = 0;
    error_policy strict(nullptr);
    const encode_options plain;
    const bool ok = encoder(es_, replacement, strict, plain, out_).run(true);
    es_.st.flags = flags;
    return ok;
}

bool encoder::run(bool final)
{
    es_.st.flags = engine_flags(policy_.mode(), options_);
    Py_ssize_t run_length = RUN_MAX;
    for (Py_ssize_t pos = 0; pos < length_;) {
        Py_ssize_t end = std::min(length_, pos + run_length);
        const Py_ssize_t mark = find_mark(pos, end);
        if (mark >= 0) end = mark;
        if (pos < end) {
            if (find_unmappable_) run_start_ = save();
            const run_result r = convert(pos, end);
            if (!r.ok) return false;
            if (find_unmappable_ && r.unmappable != 0) {
                const Py_ssize_t to = r.illegal ? r.at : end;
                // A letter and its mark may be one code: the output is no
                // count of characters then.
                Py_ssize_t k = options_.restore == 0 && options_.set == code_set::big5 ? replacement_written(pos, to) : -1;
                if (k < 0) {
                    restore(run_start_);
                    k = first_unmappable(pos, to);
                }
                if (k < 0 || (pos = left_to_codec(k, false)) < 0) return false;
                run_length = RUN_AFTER_ERROR;
                continue;
            }
            if (r.illegal) {
                if ((pos = left_to_codec(r.at, true)) < 0) return false;
                run_length = RUN_AFTER_ERROR;
                continue;
            }
            run_length = std::min(run_length * 2, RUN_MAX);
        }
        if (mark >= 0) {
            if ((pos = left_to_codec(mark, false)) < 0) return false;
            continue;
        }
        pos = end;
    }
    return final ? flush_held() : true;
}

} // namespace

bool restore_flags(int restore, uint32_t *flags)
{
    if (restore < 0 || restore > 3) {
        PyErr_SetString(PyExc_ValueError, "restore must be 0 to 3");
        return false;
    }
    *flags = ((restore & 1) != 0 ? ILSEQ_FROM_HEX : 0) | ((restore & 2) != 0 ? NONID_FROM_HEX : 0);
    return true;
}

PyObject *encode_piece(engine_state &es, PyObject *text, const char *errors, const encode_options &options,
                       bool final)
{
    byte_output out;
    // Two bytes a character: what Big5 text takes; escapes make it grow.
    if (!out.start(2 * PyUnicode_GET_LENGTH(text))) return nullptr;
    error_policy policy(errors);
    if (!encoder(es, text, policy, options, out).run(final)) return nullptr;
    return out.finish();
}

PyObject *encode_to_bytes(PyObject *text, const char *errors, const encode_options &options)
{
    state_lease lease(direction::to_big5, options.set);
    if (lease.get() == nullptr) return errno == ENOMEM ? PyErr_NoMemory() : PyErr_SetFromErrno(PyExc_OSError);
    return encode_piece(*lease.get(), text, errors, options, true);
}

} // namespace big5py
