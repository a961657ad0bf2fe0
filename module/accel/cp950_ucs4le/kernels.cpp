// The kernels of CP950 to UCS-4LE, best first, for the dispatcher and tests.

#include "module/accel/pairs.h"

#include <iterator>

#include "encodings/CP950.h"
#include "encodings/UCS-4.h"

namespace cp950_ucs4le {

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

const accel::pair_kernels kernels = {&cp950_desc, &ucs4le_desc, best_first, std::size(best_first)};

} // namespace cp950_ucs4le
