// The kernel of UCS-4LE to Big5 in plain C++: the table's characters four at
// a time, no vector code.

#include "module/accel/ucs4le_big5/kernel.h"
#include "module/accel/ucs4le_big5/kernels.h"

namespace ucs4le_big5 {

namespace {

struct scalar {
    static constexpr bool has_ascii_blocks = false;
    static void ascii_blocks(const unsigned char *&, size_t &, unsigned char *&, size_t &) {}
    static constexpr bool has_table_blocks = false;
};

} // namespace

const gi_accelerator scalar_kernel = {"scalar", nullptr, convert<scalar>};

} // namespace ucs4le_big5
