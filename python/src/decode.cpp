// The engine converts Big5 into UCS-4LE and stops in front of each illegal
// sequence that errors= leaves to the codec; the codec measures the sequence
// with the Big5 reader itself, deals with it, and lets the engine go on.
// The engine keeps no state between Big5 characters, so a piece of a stream
// needs nothing from the last but the bytes of an unfinished character,
// which the caller hands in again (codecs.BufferedIncrementalDecoder).

#include "python/src/decode.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "python/src/engine_state.h"
#include "python/src/errors.h"
#include "python/src/gil.h"
#include "python/src/widen.h"

namespace big5py {

namespace {

constexpr Py_UCS4 REPLACEMENT_CHARACTER = 0xFFFD;

// The characters decoded so far, as the engine writes them (UCS-4LE), in
// memory that may grow without the GIL.
class ucs4_output {
public:
    ucs4_output() = default;
    ~ucs4_output() { PyMem_RawFree(base_); }
    ucs4_output(const ucs4_output &) = delete;
    ucs4_output &operator=(const ucs4_output &) = delete;

    // At least `more` bytes of room; false when memory ran out.
    bool reserve(size_t more)
    {
        if (room >= more) return true;
        const size_t used_bytes = used();
        size_t size = used_bytes + room;
        size_t grown = std::max(size + size / 2, used_bytes + more);
        grown = (grown + 3) & ~size_t{3};
        void *p = PyMem_RawRealloc(base_, grown);
        if (p == nullptr) return false;
        base_ = static_cast<char *>(p);
        cur = base_ + used_bytes;
        room = grown - used_bytes;
        return true;
    }

    bool append(Py_UCS4 c)
    {
        if (!reserve(4)) return false;
        const uint32_t v = to_little_endian(c);
        std::memcpy(cur, &v, 4);
        cur += 4;
        room -= 4;
        return true;
    }

    size_t used() const { return static_cast<size_t>(cur - base_); }

    // The characters as a str, or nullptr with an error set.
    PyObject *finish()
    {
        const size_t n = used() / 4;
        if (n == 0) return PyUnicode_New(0, 0);
        auto *values = reinterpret_cast<uint32_t *>(base_);
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < n; ++i) values[i] = to_little_endian(values[i]);
        return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, values, static_cast<Py_ssize_t>(n));
    }

    char *cur = nullptr;
    size_t room = 0;

private:
    char *base_ = nullptr;
};

class decoder {
public:
    decoder(engine_state &es, const char *data, Py_ssize_t length, error_policy &policy, bool final)
        : es_(es), data_(data), length_(length), policy_(policy), final_(final), error_(data, length)
    {
    }

    PyObject *run(Py_ssize_t *consumed);

private:
    enum class stop { done, illegal, incomplete, failed };
    stop convert(Py_ssize_t &pos);
    Py_ssize_t illegal_length(Py_ssize_t at);
    Py_ssize_t left_to_codec(Py_ssize_t at, Py_ssize_t end, const char *reason);
    bool append_str(PyObject *s);

    engine_state &es_;
    const char *data_;
    const Py_ssize_t length_;
    error_policy &policy_;
    const bool final_;
    codec_error error_;
    ucs4_output out_;
};

// Converts from pos until the end of the data or until the engine stops in
// front of a sequence; pos is then that sequence's first byte.
decoder::stop decoder::convert(Py_ssize_t &pos)
{
    const char *in = data_ + pos;
    size_t left = static_cast<size_t>(length_ - pos);
    gil_window gil(length_ - pos >= GIL_FREE_MIN);
    for (;;) {
        const size_t rc = _generic_iconv(&es_.st, &in, &left, &out_.cur, &out_.room);
        const int e = errno;
        pos = length_ - static_cast<Py_ssize_t>(left);
        if (rc != static_cast<size_t>(-1)) return stop::done;
        if (e == E2BIG) {
            // Room for one character a byte, at the least.
            if (out_.reserve(out_.room + 64 + 4 * left)) continue;
            gil.hold();
            PyErr_NoMemory();
            return stop::failed;
        }
        if (e == EILSEQ) return stop::illegal;
        if (e == EINVAL) return stop::incomplete;
        gil.hold();
        PyErr_Format(PyExc_SystemError, "big5-gi: the engine failed: %s", std::strerror(e));
        return stop::failed;
    }
}

// The length of the illegal sequence at `at`, as the Big5 reader reads it:
// a byte that begins no character, a lead byte with a byte that cannot
// follow it, or the two bytes of a code that has no character.
Py_ssize_t decoder::illegal_length(Py_ssize_t at)
{
    inc c = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data_ + at);
    const int n = es_.st.from_enc->read_char(&es_.st, p, static_cast<size_t>(length_ - at), &c);
    es_.st.err = 0;
    return n > 0 ? n : 1;
}

// Deals with data[at:end] as errors= asks. Returns where to go on, -1 with
// an error set.
Py_ssize_t decoder::left_to_codec(Py_ssize_t at, Py_ssize_t end, const char *reason)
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

bool decoder::append_str(PyObject *s)
{
    const int kind = PyUnicode_KIND(s);
    const void *data = PyUnicode_DATA(s);
    const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
    if (!out_.reserve(static_cast<size_t>(n) * 4)) {
        PyErr_NoMemory();
        return false;
    }
    for (Py_ssize_t i = 0; i < n; ++i) out_.append(PyUnicode_READ(kind, data, i));
    return true;
}

PyObject *decoder::run(Py_ssize_t *consumed)
{
    uint32_t flags = 0;
    if (policy_.mode() == on_error::ignore) flags = ILSEQ_DROP;
    if (policy_.mode() == on_error::hex) flags = ILSEQ_TO_HEX;
    es_.st.flags = flags;
    // One character in two bytes, what Chinese text takes; ASCII makes it
    // grow.
    if (!out_.reserve(2 * static_cast<size_t>(length_) + 64)) return PyErr_NoMemory();
    Py_ssize_t pos = 0;
    while (pos < length_) {
        const stop s = convert(pos);
        if (s == stop::failed) return nullptr;
        if (s == stop::done) break;
        if (s == stop::incomplete && !final_) break;
        const Py_ssize_t end = s == stop::incomplete ? length_ : pos + illegal_length(pos);
        pos = left_to_codec(pos, end,
                            s == stop::incomplete ? "incomplete multibyte sequence" : "illegal multibyte sequence");
        if (pos < 0) return nullptr;
    }
    *consumed = pos;
    return out_.finish();
}

} // namespace

PyObject *decode_bytes(const char *data, Py_ssize_t length, const char *errors, bool final, Py_ssize_t *consumed)
{
    state_lease lease(direction::from_big5);
    if (lease.get() == nullptr) return errno == ENOMEM ? PyErr_NoMemory() : PyErr_SetFromErrno(PyExc_OSError);
    error_policy policy(errors);
    return decoder(*lease.get(), data, length, policy, final).run(consumed);
}

} // namespace big5py
