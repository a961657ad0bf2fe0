// What: Big5 decoded into a str of two bytes a character by the kernel that
// the engine takes for the state's pair (Big5 or CP950 to UCS-4LE), run here
// without an engine call: it writes UCS-4LE into a buffer in the first-level
// cache, which is narrowed into the str; runs of plain ASCII are widened
// straight into the str instead.
// Contract: converts from the start of the input while the kernel does and
// stops where it stops (in front of a character it leaves to the engine) or
// at the end of the input; the characters and the state are those the
// engine gives. Every character of these code sets is below U+10000.
// Why: the modules' kernels are the one home of the index code; ASCII alone
// costs less widened once than written as UCS-4 and narrowed again.
#ifndef PYTHON_SRC_DECODE_KERNEL_RUN_H
#define PYTHON_SRC_DECODE_KERNEL_RUN_H

#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generic_iconv/accelerator.h"
#include "python/src/widen.h"

namespace big5py {

namespace kernel_run_detail {

// Characters a kernel call writes at the most: 16 KiB of UCS-4 (fewer calls
// cost less on long runs; 1 KiB was slower by a tenth on hanzi).
constexpr size_t SCRATCH = 4096;

// The n characters of UCS-4LE at in, each below U+10000, stored as UCS-2.
inline void narrow(const uint32_t *in, size_t n, uint16_t *out)
{
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Eight at a time: moved into the range of a signed 16-bit pack and
        // back.
        __m128i bias32 = _mm_set1_epi32(0x8000), bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
        // In registers: left to it, the compiler loaded them in the loop at
        // each turn, which then took a tenth longer on Chinese text.
        __asm__("" : "+x"(bias32), "+x"(bias16));
        for (; i + 8 <= n; i += 8) {
            __m128i lo, hi;
            std::memcpy(&lo, in + i, 16);
            std::memcpy(&hi, in + i + 4, 16);
            const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(lo, bias32), _mm_sub_epi32(hi, bias32));
            const __m128i units = _mm_add_epi16(packed, bias16);
            std::memcpy(out + i, &units, 16);
        }
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<uint16_t>(to_little_endian(in[i]));
}

// Runs of ASCII but NUL at p[0..n), sixteen bytes at a time, stored as
// UCS-2 at out (advanced): where text is ASCII alone, widening it here costs
// less than the kernel's four bytes a character narrowed again. Returns the
// bytes stored.
inline size_t ascii_run(const unsigned char *p, size_t n, uint16_t *&out)
{
    size_t i = 0;
#if defined(__SSE2__)
    // A copy of out, which the stores could change as far as the compiler
    // knows: stepped in memory, it made each turn wait for the last.
    uint16_t *o = out;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i v;
        std::memcpy(&v, p + i, 16);
        if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) != 0) break;
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        std::memcpy(o, &lo, 16);
        std::memcpy(o + 8, &hi, 16);
        o += 16;
    }
    out = o;
#endif
    return i;
}

} // namespace kernel_run_detail

// Decodes p[0..n) into out with the kernel k on st while the kernel
// converts; out has room for one unit a byte. Where the kernel stops in
// front of a character that it leaves to the engine, `settle(at, left, o)`
// may deal with it in place: it returns the bytes at `at` (of the `left`
// still to decode) that it took, having stored at o (advanced) at most one
// character of UCS-4, and the kernel goes on after them into the same
// buffer; or it returns 0, and the run ends there. Returns how many bytes
// it decoded, out advanced past the characters.
template <class Settle>
inline size_t decode_kernel_run(const gi_accelerator &k, conv_state *st, const unsigned char *p, size_t n,
                                uint16_t *&out, Settle &&settle)
{
    using namespace kernel_run_detail;
    alignas(64) uint32_t scratch[SCRATCH];
    size_t left = n;
    for (;;) {
        const size_t ascii = ascii_run(p + (n - left), left, out);
        left -= ascii;
        if (left == 0) break;
        const unsigned char *in = p + (n - left);
        auto *o = reinterpret_cast<unsigned char *>(scratch);
        size_t room = sizeof scratch;
        const gi_accel_call call = {st, &in, &left, &o, &room, gi_nonid_action_of(st)};
        k.run(&call);
        // Room for a character left: the kernel stopped in front of one it
        // leaves to the engine. What settle takes, and the kernel's
        // characters after it, gather behind those in front: text dense
        // with illegal bytes is narrowed a buffer at a time, not a few
        // characters at each stop, right after the kernel stored them.
        while (left != 0 && room >= 4) {
            auto *held = reinterpret_cast<uint32_t *>(o);
            const size_t took = settle(in, left, held);
            if (took == 0) break;
            in += took;
            left -= took;
            room -= static_cast<size_t>(reinterpret_cast<unsigned char *>(held) - o);
            o = reinterpret_cast<unsigned char *>(held);
            k.run(&call);
        }
        const size_t chars = (sizeof scratch - room) / 4;
        narrow(scratch, chars, out);
        out += chars;
        if (left == 0 || room >= 4) break;
    }
    return n - left;
}

} // namespace big5py

#endif
