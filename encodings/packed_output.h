// The output_char of a byte-oriented encoding, whose inc is its bytes packed
// first byte most significant (encoding_common.h).
#ifndef ENCODINGS_PACKED_OUTPUT_H
#define ENCODINGS_PACKED_OUTPUT_H

#include <cerrno>
#include <cstring>

#include "encodings/encoding_common.h"

// Writes the bytes of c (inc_to_mb) and returns their count, or 0 with E2BIG
// in st->err when they do not fit, writing nothing. Whatever bytes the inc
// holds are written.
inline int output_packed_char(conv_state *st, inc c, unsigned char *out, size_t out_left)
{
    unsigned char mb[INC_MAX_BYTES];
    const int len = inc_to_mb(c, mb);
    if (out_left < static_cast<size_t>(len)) {
        st->err = E2BIG;
        return 0;
    }
    std::memcpy(out, mb, static_cast<size_t>(len));
    return len;
}

#endif
