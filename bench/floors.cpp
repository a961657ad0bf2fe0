// GCC 12 takes the undefined vectors inside the AVX-512 intrinsics for
// uninitialised values; before any include, so that it holds for them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "bench/floors.h"

#include <cstring>

#include "module/accel/big5_reading/avx512.h"
#include <stdexcept>

namespace bench {

namespace {

// The pack, inlined into one copy per instruction set below.
[[gnu::always_inline]] inline void pack_loop(const unsigned char *in, size_t chars, unsigned char *out)
{
    for (size_t i = 0; i < chars; ++i) {
        uint32_t c;
        std::memcpy(&c, in + 4 * i, 4);
        const auto low = static_cast<uint16_t>(c);
        std::memcpy(out + 2 * i, &low, 2);
    }
}

[[gnu::target("avx512f,avx512bw")]] void pack_avx512(const unsigned char *in, size_t chars, unsigned char *out)
{
    pack_loop(in, chars, out);
}
[[gnu::target("avx2")]] void pack_avx2(const unsigned char *in, size_t chars, unsigned char *out)
{
    pack_loop(in, chars, out);
}
void pack_baseline(const unsigned char *in, size_t chars, unsigned char *out) { pack_loop(in, chars, out); }

// The copy for the best vector unit the CPU has, so that the floor is the
// machine's: chosen once, at the first call (not by an ifunc resolver,
// which runs before a sanitizer's runtime is ready).
void pack(const unsigned char *in, size_t chars, unsigned char *out)
{
    static const auto best = __builtin_cpu_supports("avx512bw") ? pack_avx512
                             : __builtin_cpu_supports("avx2")   ? pack_avx2
                                                                : pack_baseline;
    best(in, chars, out);
}

// Scalar loads: on the CPUs measured, gathers were slower.
uint32_t lookups(const unsigned char *in, size_t chars, const uint16_t *index)
{
    uint32_t seen = 0;
    for (size_t i = 0; i < chars; ++i) {
        uint32_t c;
        std::memcpy(&c, in + 4 * i, 4);
        seen ^= index[c & 0xFFFF];
    }
    return seen;
}

// Big5 character by character: the walk that finds where each starts and
// the load of its entry, as a reading kernel must do at the least.
uint32_t read_lookups_walk(const unsigned char *in, size_t n, const reading_index_of &t)
{
    uint32_t seen = 0;
    for (size_t i = 0; i < n;) {
        const unsigned b = in[i];
        if (b < 0x80 || i + 1 == n) {
            ++i;
            continue;
        }
        const uint32_t row = b - t.first_lead;
        if (row < t.leads) seen ^= t.codes[row * 256 + in[i + 1]];
        i += 2;
    }
    return seen;
}

#if defined(__x86_64__)
// The same with AVX-512, the fastest way found: in steps of 32 characters,
// found as the AVX-512 reading kernels find them (module/accel/big5_reading/
// avx512.h: where characters start in 64 bytes at once, their two bytes side
// by side), each step found one ahead, 64 bytes of ASCII skipped; the
// entries of its two-byte codes loaded sixteen a gather. Nothing is checked
// or written.
[[gnu::target(GI_AVX512_TARGET)]] void gather_entries(const __m512i bytes[2], const reading_index_of &t, __m512i &seen)
{
    for (int half = 0; half < 2; ++half) {
        const __m128i f = half == 0 ? _mm512_castsi512_si128(bytes[0]) : _mm512_extracti32x4_epi32(bytes[0], 1);
        const __m128i s = half == 0 ? _mm512_castsi512_si128(bytes[1]) : _mm512_extracti32x4_epi32(bytes[1], 1);
        const __m512i row = _mm512_sub_epi32(_mm512_cvtepu8_epi32(f), _mm512_set1_epi32(static_cast<int>(t.first_lead)));
        const __mmask16 codes = _mm512_cmplt_epu32_mask(row, _mm512_set1_epi32(static_cast<int>(t.leads)));
        const __m512i slot = _mm512_add_epi32(_mm512_slli_epi32(row, 8), _mm512_cvtepu8_epi32(s));
        if (codes != 0) // a gather without lanes costs nearly a full one
            seen = _mm512_xor_si512(seen, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), codes, slot, t.codes, 2));
    }
}

[[gnu::target(GI_AVX512_TARGET)]] uint32_t read_lookups_avx512(const unsigned char *in, size_t n,
                                                               const reading_index_of &t)
{
    using steps = big5_reading::avx512_steps;
    const unsigned char *p = in, *const end = in + n;
    __m512i seen = _mm512_setzero_si512();
    if (n >= 65) {
        steps::step s = steps::step_at(p);
        for (;;) {
            const unsigned char *next = p + s.bytes;
            // 64 bytes of ASCII need no lookup.
            while (end - next >= 65 && _mm512_movepi8_mask(_mm512_loadu_si512(next)) == 0) next += 64;
            const bool more = end - next >= 65;
            steps::step following{};
            if (more) following = steps::step_at(next);
            const __m512i bytes[2] = {s.firsts, s.seconds};
            gather_entries(bytes, t, seen);
            p = next;
            if (!more) break;
            s = following;
        }
    }
    asm volatile("" : : "v"(seen)); // the loads must happen
    return read_lookups_walk(p, static_cast<size_t>(end - p), t);
}
#endif

// The walk or, where the CPU has it, the AVX-512 copy: chosen once, at the
// first call.
uint32_t read_lookups(const unsigned char *in, size_t n, const reading_index_of &t)
{
#if defined(__x86_64__)
    static const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                               __builtin_cpu_supports("bmi2");
    if (avx512) return read_lookups_avx512(in, n, t);
#endif
    return read_lookups_walk(in, n, t);
}

} // namespace

void pack_floor(const unsigned char *in, size_t chars, unsigned char *out) { pack(in, chars, out); }

uint32_t read_lookups_floor(std::span<const unsigned char> in, const reading_index_of &t)
{
    return read_lookups(in.data(), in.size(), t);
}

const char *floor_name(floor_kind k)
{
    switch (k) {
    case floor_kind::copy: return "floor copy";
    case floor_kind::pack: return "floor pack";
    case floor_kind::lookups: return "floor lookups";
    case floor_kind::read_lookups: return "floor read lookups";
    case floor_kind::stores: return "floor stores";
    }
    return "?";
}

std::vector<uint16_t> direct_index(std::span<const big5_map_entry> table)
{
    std::vector<uint16_t> index(0x10000, 0);
    for (uint16_t c = 1; c < 0x80; ++c) index[c] = c;
    for (const big5_map_entry &e : table)
        if (e.from_code < 0x10000) index[e.from_code] = static_cast<uint16_t>(e.to_code);
    return index;
}

std::vector<uint16_t> reading_index(std::span<const big5_map_entry> table)
{
    std::vector<uint16_t> index(126 * 256, 0);
    for (const big5_map_entry &e : table)
        if (e.to_code >= 0x8100 && e.to_code <= 0xFEFF && e.from_code < 0x10000)
            index[((e.to_code >> 8) - 0x81) * 256 + (e.to_code & 0xFF)] = static_cast<uint16_t>(e.from_code);
    return index;
}

size_t run_floor(floor_kind k, std::span<const unsigned char> in, std::span<unsigned char> out,
                 const floor_tables &tables, size_t out_bytes)
{
    const std::vector<uint16_t> &index = tables.writing;
    if (out.size() < in.size() || out.size() < out_bytes || index.size() != 0x10000 ||
        tables.reading.size() != 126 * 256)
        throw std::logic_error("floor: no room");
    const size_t chars = in.size() / 4;
    switch (k) {
    case floor_kind::copy:
        std::memcpy(out.data(), in.data(), in.size());
        asm volatile("" : : "r"(out.data()) : "memory"); // the copy must happen
        return in.size();
    case floor_kind::pack:
        pack(in.data(), chars, out.data());
        return chars * 2;
    case floor_kind::lookups: {
        uint32_t seen = lookups(in.data(), chars, index.data());
        asm volatile("" : : "r"(seen)); // the loads must happen
        return 0;
    }
    case floor_kind::read_lookups: {
        uint32_t seen = read_lookups(in.data(), in.size(), {tables.reading.data(), 0x81, 126});
        asm volatile("" : : "r"(seen));
        return 0;
    }
    case floor_kind::stores:
        std::memset(out.data(), 'x', out_bytes);
        asm volatile("" : : "r"(out.data()) : "memory");
        return out_bytes;
    }
    return 0;
}

} // namespace bench
