// The kernels of Big5-HKSCS to UTF-8, best first, for the dispatcher and tests.

#include "module/accel/pairs.h"

#include <iterator>

#include "encodings/BIG5-HKSCS.h"
#include "encodings/UTF-8.h"

namespace big5hkscs_utf8 {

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

const accel::pair_kernels kernels = {&big5hkscs_desc, &utf8_desc, best_first, std::size(best_first)};

} // namespace big5hkscs_utf8
