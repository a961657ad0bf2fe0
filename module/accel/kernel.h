// What every kernel of every pair shares: the call record it works on (a
// cursor over the input and the room), and the instruction sets it may be
// written for with their one compile-time guard and run-time check.
//
// A pair's kernels live in module/accel/<pair>/: kernel.h, the algorithm
// written once over the block steps of an instruction set and the table it
// reads; <isa>.cpp, one per instruction set, its steps and its kernel
// <pair>::<isa>. The pair's line in module/CMakeLists.txt lists them, best
// first, to its dispatcher (dispatch.cpp) and to tests.
#ifndef MODULE_ACCEL_KERNEL_H
#define MODULE_ACCEL_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "generic_iconv/accelerator.h"

// The one guard of code for x86 instruction sets (SSE2, AVX2, AVX-512):
// such code is compiled by target attributes on its functions, never by a
// flag for a file, and run only where accel::cpu_runs says the CPU has it.
#if defined(__x86_64__) || defined(__i386__)
#define GI_ACCEL_X86 1
#include <immintrin.h>
// The target of every AVX-512 kernel's functions: the features that
// accel::cpu_runs(isa::avx512) checks.
#define GI_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#else
#define GI_ACCEL_X86 0
#endif

namespace accel {

// Where a kernel stands in its call: the next input byte and output byte,
// and the ends. The one record every kernel and every step of one passes.
struct cursor {
    const unsigned char *in;
    const unsigned char *in_end;
    unsigned char *out;
    unsigned char *out_end;
    size_t in_left() const { return static_cast<size_t>(in_end - in); }
    size_t out_left() const { return static_cast<size_t>(out_end - out); }
};

// The most output a kernel writes for one input byte (an escape of a
// character the table lacks: a prefix of up to 16 bytes and two digits of up
// to 4 for each of its bytes): room past that is never reached in one call.
inline constexpr size_t MOST_OUT_PER_IN_BYTE = 24;

// At most n bytes from p, and no further than the end of the address space
// and PTRDIFF_MAX: a caller may offer counts up to SIZE_MAX.
inline size_t reachable(const void *p, size_t n)
{
    const size_t to_top = static_cast<size_t>(UINTPTR_MAX - reinterpret_cast<uintptr_t>(p));
    const size_t most = to_top < static_cast<size_t>(PTRDIFF_MAX) ? to_top : static_cast<size_t>(PTRDIFF_MAX);
    return n < most ? n : most;
}

// The cursor of the engine's call: its input, and of its room as much as the
// input can fill, so that no pointer is formed past what can be used.
inline cursor cursor_of(const gi_accel_call *call)
{
    const size_t in_left = reachable(*call->in, *call->in_left);
    const size_t fill = in_left <= SIZE_MAX / MOST_OUT_PER_IN_BYTE ? in_left * MOST_OUT_PER_IN_BYTE : SIZE_MAX;
    const size_t room = reachable(*call->out, *call->out_left < fill ? *call->out_left : fill);
    return {*call->in, *call->in + in_left, *call->out, *call->out + room};
}

// Reports the cursor's progress to the engine's call: the pointers and
// counts advanced past what the kernel did.
inline void report(const gi_accel_call *call, const cursor &c)
{
    *call->in_left -= static_cast<size_t>(c.in - *call->in);
    *call->out_left -= static_cast<size_t>(c.out - *call->out);
    *call->in = c.in;
    *call->out = c.out;
}

// The instruction sets a kernel may be written for, each with the CPU
// features it needs (cpu_runs).
enum class isa { portable, sse2, avx2, avx512 };

// Whether this CPU runs code for i: SSE2; AVX2 with the BMI1 and POPCNT
// that every AVX2 kernel may use; AVX-512 F, BW, VL, VBMI and VBMI2 with
// AVX2 and BMI2 (GI_AVX512_TARGET).
bool cpu_runs(isa i);

} // namespace accel

#endif
