// The index of the kernels that write Big5-HKSCS, built from its rows at
// compile time: the entry (big5_entry_of) of each code point below 0x10000
// whose code the kernels may write as it stands.
#ifndef ENCODINGS_BIG5_HKSCS_INDEX_H
#define ENCODINGS_BIG5_HKSCS_INDEX_H

#include <array>
#include <cstdint>

#include "encodings/big5/big5_index.h"

// ASCII but NUL as itself, the table's codes below 0x10000, 0 elsewhere and
// for U+00CA and U+00EA, which the composition takes with a mark after them.
extern const std::array<uint16_t, BIG5_INDEX_CODE_POINTS> hkscs_index;

// Whether the step writes cp although the index has no entry for it: the
// letters of the composed codes, and the code points beyond the BMP.
constexpr bool hkscs_step_owns(uint32_t cp)
{
    return cp == 0xCA || cp == 0xEA || cp >= BIG5_INDEX_CODE_POINTS;
}

#endif
