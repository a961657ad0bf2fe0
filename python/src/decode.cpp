// The engine converts Big5 into UCS-4LE and stops in front of each illegal
// sequence that errors= leaves to the codec; the codec measures the sequence
// with the Big5 reader itself, deals with it, and lets the engine go on.
// Where the str can only hold characters below U+10000 (big5-gi and
// cp950-gi under every errors= but a Python handler), the pair's kernel is
// run straight into UCS-2 (decode_kernel_run.h), the engine converts what
// it leaves; where the kernel stops at an illegal sequence that the codec
// deals with, the Big5 reader alone says so, without a call of the engine.
// The engine keeps no state between Big5 characters, so a piece of a stream
// needs nothing from the last but the bytes of an unfinished character,
// which the caller hands in again (codecs.BufferedIncrementalDecoder).

#include "python/src/decode.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "python/src/decode_kernel_run.h"
#include "python/src/engine_state.h"
#include "python/src/errors.h"
#include "python/src/gil.h"
#include "python/src/widen.h"

namespace big5py {

namespace {

constexpr Py_UCS4 REPLACEMENT_CHARACTER = 0xFFFD;

// Characters the engine converts from one that the kernel leaves to it,
// before the kernel takes over again (a few, so that it soon does; enough
// for the longest escape of an illegal sequence).
constexpr size_t ENGINE_PIECE = 32;

// The characters decoded so far: the engine and the kernel write at cur,
// with room characters of space after it, and the output grows by half as
// much again when asked for more (output: ucs4_output or ucs2_output).
template <typename unit_type, class output> class text_output {
public:
    using unit = unit_type;

    bool append(Py_UCS4 c)
    {
        if (!static_cast<output *>(this)->reserve(1)) return false;
        *cur++ = static_cast<unit>(c);
        --room;
        return true;
    }

    size_t used() const { return static_cast<size_t>(cur - base_); }

    unit *cur = nullptr;
    size_t room = 0; // characters

protected:
    // The size to grow to for at least `more` characters of room.
    size_t grown_size(size_t more) const
    {
        const size_t n = used(), size = n + room;
        return std::max(size + size / 2, n + more);
    }
    // The characters now lie at base, in room for size.
    void moved_to(unit *base, size_t size)
    {
        const size_t n = used();
        base_ = base;
        cur = base_ + n;
        room = size - n;
    }

    unit *base_ = nullptr;
};

// UCS-4 as the engine writes it, in memory that may grow without the GIL:
// the output where a Python handler may answer with any character.
class ucs4_output : public text_output<uint32_t, ucs4_output> {
public:
    ucs4_output() = default;
    ~ucs4_output() { PyMem_RawFree(base_); }
    ucs4_output(const ucs4_output &) = delete;
    ucs4_output &operator=(const ucs4_output &) = delete;

    // Room for at least `more` characters; false when memory ran out.
    bool reserve(size_t more)
    {
        if (room >= more) return true;
        const size_t grown = grown_size(more);
        void *p = PyMem_RawRealloc(base_, grown * sizeof(unit));
        if (p == nullptr) return false;
        moved_to(static_cast<unit *>(p), grown);
        return true;
    }

    // The characters as a str, or nullptr with an error set.
    PyObject *finish()
    {
        const size_t n = used();
        if (n == 0) return PyUnicode_New(0, 0);
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < n; ++i) base_[i] = to_little_endian(base_[i]);
        return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, base_, static_cast<Py_ssize_t>(n));
    }
};

// Every bit set in any of s[0..n): a character at or above 0x100 (0x80)
// sets one at or above 0x100 (0x80).
inline uint16_t bits_of(const uint16_t *s, size_t n)
{
    uint16_t bits = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        __m128i v;
        std::memcpy(&v, s + i, 16);
        any = _mm_or_si128(any, v);
    }
    uint16_t lanes[8];
    std::memcpy(lanes, &any, 16);
    for (uint16_t lane : lanes) bits |= lane;
#endif
    for (; i < n; ++i) bits |= s[i];
    return bits;
}

// UCS-2 written straight into the str that is the result, for every
// errors= but a Python handler's (the Big5 table, U+FFFD and the escapes
// are all below U+10000): a str of two bytes a character, made as large as
// the decoding may need and cut to what was written at the end, so that
// nothing is copied unless the text is ASCII or Latin-1 alone (which a str
// holds one byte a character). Growing it needs the GIL.
class ucs2_output : public text_output<uint16_t, ucs2_output> {
public:
    ucs2_output() = default;
    ~ucs2_output() { Py_XDECREF(str_); }
    ucs2_output(const ucs2_output &) = delete;
    ucs2_output &operator=(const ucs2_output &) = delete;

    // Room for at least `more` characters; false with MemoryError set.
    bool reserve(size_t more)
    {
        if (room >= more) return true;
        const size_t grown = grown_size(more);
        if (grown > static_cast<size_t>(PY_SSIZE_T_MAX / 2)) {
            PyErr_NoMemory();
            return false;
        }
        if (str_ == nullptr) {
            str_ = PyUnicode_New(static_cast<Py_ssize_t>(grown), 0xFFFF);
            if (str_ == nullptr) return false;
        } else if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(grown)) < 0) {
            return false;
        }
        moved_to(PyUnicode_2BYTE_DATA(str_), grown);
        return true;
    }

    PyObject *finish()
    {
        const size_t n = used();
        if (n == 0) return PyUnicode_New(0, 0);
        if (bits_of(base_, n) < 0x100)
            return PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, base_, static_cast<Py_ssize_t>(n));
        if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(n)) < 0) return nullptr;
        PyObject *result = str_;
        str_ = nullptr;
        return result;
    }

private:
    PyObject *str_ = nullptr;
};

template <class output> class decoder {
    using unit = typename output::unit;

public:
    decoder(engine_state &es, const char *data, Py_ssize_t length, error_policy &policy, bool final,
            const gi_accelerator *kernel = nullptr)
        : es_(es), data_(data), length_(length), policy_(policy), final_(final), kernel_(kernel),
          error_(data, length, codec_name(es.set()))
    {
    }

    PyObject *run(Py_ssize_t *consumed);

private:
    enum class stop { done, illegal, incomplete, failed };
    stop convert(Py_ssize_t &pos);
    stop engine_call(const char *&in, size_t &left, char *&out, size_t &room, int &e);
    struct reading {
        Py_ssize_t length;
        int err;
    };
    reading read_at(Py_ssize_t at);
    bool left_to_codec_at(Py_ssize_t pos, stop &s);
    auto settler();
    Py_ssize_t left_to_codec(Py_ssize_t at, Py_ssize_t end, const char *reason);
    bool append_str(PyObject *s);

    engine_state &es_;
    const char *data_;
    const Py_ssize_t length_;
    error_policy &policy_;
    const bool final_;
    const gi_accelerator *const kernel_;
    codec_error error_;
    output out_;
};

// One call of the engine on in[0:left] into out[0:room] (bytes), the four
// advanced in place: done, or why it stopped, with the engine's errno in e
// (E2BIG, or an error that should not happen, is stop::failed, for the
// caller to make room or raise).
template <class output>
typename decoder<output>::stop decoder<output>::engine_call(const char *&in, size_t &left, char *&out, size_t &room,
                                                        int &e)
{
    if (_generic_iconv(&es_.st, &in, &left, &out, &room) != static_cast<size_t>(-1)) return stop::done;
    e = errno;
    if (e == EILSEQ) return stop::illegal;
    if (e == EINVAL) return stop::incomplete;
    return stop::failed;
}

// Whether the engine would stop in front of the sequence at pos and leave
// it to the codec, as the Big5 reader reads it: an illegal sequence or an
// unfinished character at the end, under an errors= that the engine does
// not deal with itself (flags 0: strict, replace). s is then why. Asking the
// reader costs less than a call of the engine that fails at once.
template <class output> bool decoder<output>::left_to_codec_at(Py_ssize_t pos, stop &s)
{
    if (es_.st.flags != 0) return false;
    const int e = read_at(pos).err;
    s = e == EILSEQ ? stop::illegal : stop::incomplete;
    return e == EILSEQ || e == EINVAL;
}

// What the UCS-2 path deals with where the kernel stops, without leaving
// it (decode_kernel_run's settle): an illegal sequence, inside what is left
// of the run, under 'replace' (U+FFFD) or 'ignore' (nothing), as
// left_to_codec does it; anything else ends the run.
template <class output> auto decoder<output>::settler()
{
    const on_error mode = policy_.mode();
    return [this, mode](const unsigned char *at, size_t left, uint32_t *&o) -> size_t {
        if (mode != on_error::replace && mode != on_error::ignore) return 0;
        const reading r = read_at(reinterpret_cast<const char *>(at) - data_);
        if (r.err != EILSEQ || static_cast<size_t>(r.length) > left) return 0;
        if (mode == on_error::replace) *o++ = to_little_endian(REPLACEMENT_CHARACTER);
        return static_cast<size_t>(r.length);
    };
}

// Converts from pos until the end of the data or until the engine stops in
// front of a sequence; pos is then that sequence's first byte.
template <class output> typename decoder<output>::stop decoder<output>::convert(Py_ssize_t &pos)
{
    // The GIL goes once a long stretch is decoded without a stop, so that
    // text dense with errors does not hand it over at each one.
    gil_window gil(false);
    auto fail = [&](int e) {
        gil.hold();
        if (e == ENOMEM) {
            PyErr_NoMemory();
        } else {
            PyErr_Format(PyExc_SystemError, "big5-gi: the engine failed: %s", std::strerror(e));
        }
        return stop::failed;
    };
    int e = 0;
    if constexpr (sizeof(unit) == 4) {
        // The engine writes into the output itself, a stretch at a time.
        for (;;) {
            const char *in = data_ + pos;
            const auto rest = static_cast<size_t>(length_ - pos);
            const size_t stretch = std::min(rest, static_cast<size_t>(GIL_FREE_MIN));
            size_t left = stretch;
            auto *out = reinterpret_cast<char *>(out_.cur);
            size_t room = out_.room * 4;
            const stop s = engine_call(in, left, out, room, e);
            out_.cur = reinterpret_cast<unit *>(out);
            out_.room = room / 4;
            pos = in - data_;
            if (s == stop::done && pos == length_) return s;
            // The stretch decoded, or cut inside a character: the next.
            if (s == stop::done || (s == stop::incomplete && stretch < rest)) {
                gil.allow_release();
                continue;
            }
            if (s != stop::failed) return s;
            if (e != E2BIG) return fail(e);
            // Room for one character a byte, at the least.
            if (!out_.reserve(out_.room + 16 + static_cast<size_t>(length_ - pos))) return fail(ENOMEM);
        }
    } else {
        // The kernel writes the common characters, the engine the others, a piece at a time into a buffer of UCS-4 that is narrowed
        // after it (Big5 has no character above U+FFFF).
        for (;;) {
            const auto left_bytes = static_cast<size_t>(length_ - pos);
            if (out_.room < left_bytes + ENGINE_PIECE) {
                gil.hold();
                if (!out_.reserve(left_bytes + ENGINE_PIECE)) return stop::failed;
                gil.release();
            }
            unit *const run_start = out_.cur;
            const size_t stretch = std::min(left_bytes, static_cast<size_t>(GIL_FREE_MIN));
            const size_t decoded = decode_kernel_run(*kernel_, &es_.st, reinterpret_cast<const unsigned char *>(data_) + pos,
                                                     stretch, out_.cur, settler());
            pos += static_cast<Py_ssize_t>(decoded);
            out_.room -= static_cast<size_t>(out_.cur - run_start);
            if (pos == length_) return stop::done;
            if (decoded == stretch) {
                gil.allow_release(); // more than a stretch without anything for the engine
                continue;
            }
            if (stop s{}; left_to_codec_at(pos, s)) return s;

            uint32_t piece[ENGINE_PIECE];
            const char *in = data_ + pos;
            size_t left = static_cast<size_t>(length_ - pos);
            auto *out = reinterpret_cast<char *>(piece);
            size_t room = sizeof piece;
            const stop s = engine_call(in, left, out, room, e);
            const size_t n = (sizeof piece - room) / 4;
            for (size_t k = 0; k < n; ++k) out_.cur[k] = static_cast<unit>(to_little_endian(piece[k]));
            out_.cur += n;
            out_.room -= n;
            const Py_ssize_t piece_start = pos;
            pos = length_ - static_cast<Py_ssize_t>(left);
            if (s != stop::failed) return s;
            if (e != E2BIG) return fail(e);
            // The piece is full: back to the kernel. It holds any one
            // character, so the engine always gets somewhere.
            if (pos == piece_start) return fail(E2BIG);
        }
    }
}

// What the Big5 reader reads at `at`: the bytes of the character or of the
// illegal sequence (at least 1), and the error (0, EILSEQ, EINVAL). An
// illegal sequence is a byte that begins no character, a lead byte alone
// before an ASCII byte with which it makes no character, or a lead byte and
// any other byte that make none.
template <class output> typename decoder<output>::reading decoder<output>::read_at(Py_ssize_t at)
{
    inc c = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data_ + at);
    const int n = es_.st.from_enc->read_char(&es_.st, p, static_cast<size_t>(length_ - at), &c);
    const reading r = {n > 0 ? n : 1, es_.st.err};
    es_.st.err = 0;
    return r;
}

// Deals with data[at:end] as errors= asks. Returns where to go on, -1 with
// an error set.
template <class output> Py_ssize_t decoder<output>::left_to_codec(Py_ssize_t at, Py_ssize_t end, const char *reason)
{
    switch (policy_.mode()) {
    case on_error::strict:
        error_.raise(at, end, reason);
        return -1;
    case on_error::ignore:
        return end;
    case on_error::replace:
        if (!out_.append(REPLACEMENT_CHARACTER)) {
            PyErr_NoMemory();
            return -1;
        }
        return end;
    case on_error::hex: {
        // The escape the engine writes for illegal bytes; an unfinished
        // character at the end of the text gets it too, so that it can be
        // restored.
        static constexpr char digits[] = "0123456789ABCDEF";
        for (Py_ssize_t i = at; i < end; ++i) {
            const auto b = static_cast<unsigned char>(data_[i]);
            for (Py_UCS4 ch : {Py_UCS4{'I'}, Py_UCS4{'L'}, Py_UCS4{'-'}, Py_UCS4{'-'},
                               static_cast<Py_UCS4>(digits[b >> 4]), static_cast<Py_UCS4>(digits[b & 0xF])}) {
                if (!out_.append(ch)) {
                    PyErr_NoMemory();
                    return -1;
                }
            }
        }
        return end;
    }
    case on_error::handler:
        break;
    }
    PyObject *handler = policy_.handler();
    if (handler == nullptr) return -1;
    handler_answer answer;
    if (!error_.ask(handler, at, end, reason, answer)) return -1;
    const bool ok = append_str(answer.replacement);
    Py_DECREF(answer.replacement);
    return ok ? answer.resume : -1;
}

// A handler's replacement, which may hold any character: only ever with an
// output of UCS-4 (decode_bytes).
template <class output> bool decoder<output>::append_str(PyObject *s)
{
    const int kind = PyUnicode_KIND(s);
    const void *data = PyUnicode_DATA(s);
    const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
    if (!out_.reserve(static_cast<size_t>(n))) {
        PyErr_NoMemory();
        return false;
    }
    for (Py_ssize_t i = 0; i < n; ++i) out_.append(PyUnicode_READ(kind, data, i));
    return true;
}

template <class output> PyObject *decoder<output>::run(Py_ssize_t *consumed)
{
    uint32_t flags = 0;
    if (policy_.mode() == on_error::ignore) flags = ILSEQ_DROP;
    if (policy_.mode() == on_error::hex) flags = ILSEQ_TO_HEX;
    es_.st.flags = flags;
    // One character in two bytes, what Chinese text takes; ASCII makes it
    // grow. UCS-2 is made large enough for a character a byte at once.
    const auto bytes = static_cast<size_t>(length_);
    const size_t first = sizeof(unit) == 2 ? bytes + ENGINE_PIECE : bytes / 2 + 16;
    if (!out_.reserve(first)) return PyErr_Occurred() != nullptr ? nullptr : PyErr_NoMemory();
    Py_ssize_t pos = 0;
    while (pos < length_) {
        const stop s = convert(pos);
        if (s == stop::failed) return nullptr;
        if (s == stop::done) break;
        if (s == stop::incomplete && !final_) break;
        const Py_ssize_t end = s == stop::incomplete ? length_ : pos + read_at(pos).length;
        pos = left_to_codec(pos, end,
                            s == stop::incomplete ? "incomplete multibyte sequence" : "illegal multibyte sequence");
        if (pos < 0) return nullptr;
    }
    *consumed = pos;
    return out_.finish();
}

} // namespace

PyObject *decode_bytes(const char *data, Py_ssize_t length, const char *errors, bool final, Py_ssize_t *consumed,
                       bool by_index, code_set set)
{
    state_lease lease(direction::from_big5, set);
    if (lease.get() == nullptr) return errno == ENOMEM ? PyErr_NoMemory() : PyErr_SetFromErrno(PyExc_OSError);
    error_policy policy(errors);
    // Big5-HKSCS has characters beyond U+FFFF, which UCS-2 cannot hold.
    const gi_accelerator *kernel = gi_accelerator_of(&lease.get()->st);
    if (by_index && kernel != nullptr && set != code_set::hkscs && policy.mode() != on_error::handler)
        return decoder<ucs2_output>(*lease.get(), data, length, policy, final, kernel).run(consumed);
    return decoder<ucs4_output>(*lease.get(), data, length, policy, final).run(consumed);
}

} // namespace big5py
