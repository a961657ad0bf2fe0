// What the machine allows: loops that do a part of a conversion's work and
// nothing else, for the benchmark to hold the module against.
#ifndef BENCH_FLOORS_H
#define BENCH_FLOORS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "encodings/big5/zh_TW.BIG5.h"

namespace bench {

// The floors, by what each does for every character.
enum class floor_kind {
    copy,          // the input copied as it is (memcpy)
    pack,          // 4 bytes read, 2 written, no table: UCS-4LE to its low 16 bits
    lookups,       // 4 bytes read and one 16-bit entry of a 64 Ki direct index loaded, nothing written
    read_lookups,  // Big5 read, one entry of a reading index loaded for each two-byte code, nothing
                   // written: in steps of 32 characters with gathers where the CPU has AVX-512, else
                   // character by character
    stores,        // the output's bytes written (memset), nothing read
};
const char *floor_name(floor_kind k);

// A direct index of code points below 0x10000, the size of the module's:
// the Big5 code of each row of the table, the code point itself for ASCII.
std::vector<uint16_t> direct_index(std::span<const big5_map_entry> table);

// A direct index of two-byte Big5 codes, lead 0x81-0xFE by any second byte:
// the code point of each row of the table, 0 elsewhere.
std::vector<uint16_t> reading_index(std::span<const big5_map_entry> table);

// The tables the floors read.
struct floor_tables {
    std::vector<uint16_t> writing; // direct_index
    std::vector<uint16_t> reading; // reading_index
};

// The pack floor over chars characters of in, into out (2 bytes each).
void pack_floor(const unsigned char *in, size_t chars, unsigned char *out);

// A reading index of leads lead bytes from first_lead: the entry of the code
// lead, trail at codes[(lead - first_lead) * 256 + trail].
struct reading_index_of {
    const uint16_t *codes;
    uint32_t first_lead, leads;
};

// The read_lookups floor over the Big5 input in, with the index t: one load
// of its entry for each two-byte code; returns what it saw (for nothing
// written to be left out).
uint32_t read_lookups_floor(std::span<const unsigned char> in, const reading_index_of &t);

// Runs the floor over in (UCS-4LE, a whole number of characters, for pack
// and lookups; Big5 for read_lookups) into out (room for a copy of in and
// for out_bytes), with the tables for the lookups; returns the bytes it
// wrote (those of a text of 2-byte characters for the pack, out_bytes for
// the stores).
size_t run_floor(floor_kind k, std::span<const unsigned char> in, std::span<unsigned char> out,
                 const floor_tables &tables, size_t out_bytes);

} // namespace bench

#endif
