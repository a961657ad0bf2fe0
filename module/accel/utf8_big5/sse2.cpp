// The kernel of UTF-8 to Big5 with SSE2: runs of ASCII sixteen bytes at a
// time; everything else as the scalar kernel does it.

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/pairs.h"

#if GI_ACCEL_X86

namespace utf8_big5 {

namespace {

struct sse2_steps {
    static constexpr bool has_table_blocks = false;
    template <class Table> static void table_blocks(cursor &, bool) {}

    static void ascii_run(cursor &c, bool nul_is_text) { ascii_run_sse2<1>(c, nul_is_text); }
};

__attribute__((target("sse2"))) void run(const gi_accel_call *call) { convert<sse2_steps, accel::big5_writing_table>(call); }

} // namespace

const gi_accelerator sse2 = {"sse2", nullptr, run};

} // namespace utf8_big5

#endif
