// The kernels of UTF-8 to CP950, best first, for the dispatcher and tests.

#include "module/accel/pairs.h"

#include <iterator>

#include "encodings/CP950.h"
#include "encodings/UTF-8.h"

namespace utf8_cp950 {

namespace {

constexpr accel::candidate best_first[] = {
#if GI_ACCEL_X86
    {&avx512, accel::isa::avx512},
    {&avx2, accel::isa::avx2},
    {&sse2, accel::isa::sse2},
#endif
    {&scalar, accel::isa::portable},
};

} // namespace

const accel::pair_kernels kernels = {&utf8_desc, &cp950_desc, best_first, std::size(best_first)};

} // namespace utf8_cp950
