// What a loaded module's file says about it: the static data it brings (from
// the sections of its ELF file) and the kernel it runs (read from the
// dispatcher's record of its choice, through the file's symbol table).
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

// The kernel that the module at path, loaded at handle (dlopen), chose for
// its pair: the name of the accelerator that its gi_module_accelerator
// recorded at its first call; "general path" when it recorded none (the CPU
// lacks a forced kernel, or the module has none). Nothing when the file has
// no symbol table that names the record, or no call has been made yet.
std::optional<std::string> chosen_kernel(const std::string &path, void *handle);

} // namespace bench

#endif
