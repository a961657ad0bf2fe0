// What the machine allows: loops that do a part of a conversion's work and
// nothing else, for the benchmark to hold the module against.
#ifndef BENCH_FLOORS_H
#define BENCH_FLOORS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "module/zh_TW.BIG5.h"

namespace bench {

// The floors, by what each does for every character.
enum class floor_kind {
    copy,    // the input copied as it is (memcpy)
    pack,    // 4 bytes read, 2 written, no table: UCS-4LE to its low 16 bits
    lookups, // 4 bytes read and one 16-bit entry of a 64 Ki direct index loaded, nothing written
};
const char *floor_name(floor_kind k);

// A direct index of code points below 0x10000, the size of the module's:
// the Big5 code of each row of the table, the code point itself for ASCII.
std::vector<uint16_t> direct_index(std::span<const big5_map_entry> table);

// The pack floor over chars characters of in, into out (2 bytes each).
void pack_floor(const unsigned char *in, size_t chars, unsigned char *out);

// Runs the floor over in (UCS-4LE, a whole number of characters) into out
// (room for a copy of in), with index for the lookups; returns the bytes it
// wrote (those of a text of 2-byte characters for the pack).
size_t run_floor(floor_kind k, std::span<const unsigned char> in, std::span<unsigned char> out,
                 const std::vector<uint16_t> &index);

} // namespace bench

#endif
