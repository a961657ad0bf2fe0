// What a module's file says about it: the static data it brings (from the
// sections of its ELF file).
#ifndef BENCH_MODULE_FILE_H
#define BENCH_MODULE_FILE_H

#include <cstddef>
#include <optional>
#include <string>

namespace bench {

// The bytes of the module's data sections (read-only data, data, data
// written only at load, zero-filled data, thread-local data): what it holds
// in memory beside its code. Nothing when path is not a readable 64-bit ELF
// file.
std::optional<size_t> static_data_bytes(const std::string &path);

} // namespace bench

#endif
