// The Big5 encoding's conversions of one character, behind big5_desc. Not
// exported; declared here for the encoding's tests.
#ifndef ENCODINGS_BIG5_INTERNAL_H
#define ENCODINGS_BIG5_INTERNAL_H

#include <cstddef>
#include <cstdint>

// The UCS value of one character given as its bytes: one byte below 0x80 or
// exactly two bytes (anything else stops the process). Non-zero when a UCS
// value was found and stored in *ucs, 0 when not.
int big5_to_ucs4(const unsigned char *mb, size_t len, uint32_t *ucs);

// The Big5 bytes of a code point, written to mb (room for two bytes): 1 for
// ASCII, 2 for a code point of the table, 0 when Big5 has no such character.
int ucs4_to_big5(uint32_t ucs, unsigned char *mb);

// Bytes to dense code and back (see __mbtowc_dense_big5, __wctomb_dense_big5).
int big5_to_wc(uint32_t *wc, const unsigned char *mb, size_t len);
int wc_to_big5(unsigned char *mb, uint32_t wc);

#endif
