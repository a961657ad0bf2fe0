// Encodings of the tests' own: UCS-4LE with checkpoint hooks, wide-character
// slots and an init_udata that can be made to fail, each logging its calls.
#ifndef TESTS_ENGINE_RECORDING_ENCODING_H
#define TESTS_ENGINE_RECORDING_ENCODING_H

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "encodings/UCS-4.h"

namespace test {

// Turns copies of ucs4le_desc into two encodings whose hooks append a word to one shared log
// before they do their work. The init, save and restore entries carry the side, which
// recording_init stores in the private state; the read and write entries carry the slot's name
// alone. A test clears the log before the calls it wants to see and may set init_fails to make
// both sides' init fail. As a static inside an inline function, the log is one object for every
// file that includes this header.
inline std::vector<std::string> &events()
{
    static std::vector<std::string> log;
    return log;
}

// The udata of a recording encoding names its side.
struct side_udata {
    const char *side;
};

inline bool init_fails = false;

// The hook receives nothing but the udata pointer, so the side has to be built into the function:
// each Side gives a function of its own.
template <const char *Side>
int recording_init(void **udata)
{
    events().push_back(std::string("init-") + Side);
    if (init_fails) {
        errno = ENOMEM;
        return -1;
    }
    // A repeated init keeps the existing block, so pointers to it stay valid.
    if (*udata == nullptr) *udata = std::malloc(sizeof(side_udata));
    static_cast<side_udata *>(*udata)->side = Side;
    return 1;
}

inline void recording_save(void *udata)
{
    // Reads the side from the private state, so a successful init must have come first.
    events().push_back(std::string("save-") + static_cast<side_udata *>(udata)->side);
}

inline void recording_restore(void *udata)
{
    events().push_back(std::string("restore-") + static_cast<side_udata *>(udata)->side);
}

// Reads and writes 4-byte values in host order, like UCS-4LE here but
// without its udata.
inline int recording_read(conv_state *st, const unsigned char *in, size_t left, inc *c, const char *what)
{
    events().push_back(what);
    if (left < 4) {
        st->err = EINVAL;
        return 0;
    }
    // The bytes 00 4E 00 00 give 0x4E00. Each byte is widened before its shift, as a top byte of
    // 0x80 or more would not fit a signed int.
    inc v = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
    if (v >= 0xD800 && v <= 0xDFFF) {
        // The result is still 4, the length of the rejected character, while *c keeps its old
        // value.
        st->err = EILSEQ;
        return 4;
    }
    *c = v;
    return 4;
}

inline int recording_write(conv_state *st, inc c, unsigned char *out, size_t left, const char *what)
{
    events().push_back(what);
    if (left < 4) {
        st->err = E2BIG;
        return 0;
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(c >> (8 * i));
    return 4;
}

inline int read_c(conv_state *st, const unsigned char *in, size_t left, inc *c)
{
    return recording_read(st, in, left, c, "read_char");
}
inline int read_w(conv_state *st, const unsigned char *in, size_t left, inc *c)
{
    return recording_read(st, in, left, c, "read_wchar");
}
inline int write_c(conv_state *st, inc c, unsigned char *out, size_t left)
{
    return recording_write(st, c, out, left, "output_char");
}
inline int write_w(conv_state *st, inc c, unsigned char *out, size_t left)
{
    return recording_write(st, c, out, left, "output_wchar");
}

// A string literal cannot be a template argument, but a named array with linkage can.
inline constexpr char SRC[] = "src";
inline constexpr char DST[] = "dst";

// Whatever is not replaced here, such as the prefixes and the maps, stays as in ucs4le_desc.
inline encoding_desc recording_desc(int (*init)(void **))
{
    encoding_desc d = ucs4le_desc;
    d.init_udata = init;
    d.save_udata = recording_save;
    d.restore_udata = recording_restore;
    d.read_char = read_c;
    d.read_wchar = read_w;
    d.output_char = write_c;
    d.output_wchar = write_w;
    return d;
}

inline const encoding_desc recording_src = recording_desc(recording_init<SRC>);
inline const encoding_desc recording_dst = recording_desc(recording_init<DST>);

} // namespace test

#endif
