// The kernel of UTF-8 to Big5 in plain C++: ASCII eight bytes at a time in
// a 64-bit word, no vector code.

#include "module/accel/utf8_big5/kernel.h"
#include "module/accel/utf8_big5/kernels.h"

namespace utf8_big5 {

namespace {

struct scalar {
    static constexpr bool has_table_blocks = false;
    static void table_blocks(const uint16_t *, cursor &) {}

    static void ascii_run(cursor &c, bool nul_is_text)
    {
        constexpr uint64_t high = 0x8080808080808080ull, low = 0x0101010101010101ull;
        while (c.in_end - c.in >= 8 && c.out_end - c.out >= 8) {
            uint64_t w;
            std::memcpy(&w, c.in, 8);
            // A byte with its top bit set, or (in string mode) a zero byte:
            // w - low sets the top bit of each zero byte, among others that
            // ~w rules out.
            uint64_t stop = w & high;
            if (!nul_is_text) stop |= (w - low) & ~w & high;
            if (stop != 0) break;
            std::memcpy(c.out, &w, 8);
            c.in += 8;
            c.out += 8;
        }
        ascii_bytes(c, nul_is_text);
    }
};

} // namespace

const gi_accelerator scalar_kernel = {"scalar", nullptr, convert<scalar>};

} // namespace utf8_big5
