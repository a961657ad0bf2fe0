/*
 * Adds up the sizes of a 64-bit ELF file's data sections by parsing the file, without loading it
 * as a module. static_data_bytes builds an elf_file, which reads the whole file and checks its
 * headers once; an empty section list is its only sign of failure, and becomes an empty result.
 * Offsets taken from the file go through inside() before the bytes they point to are read.
 */
#include "bench/module_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "generic_iconv/accelerator.h"

namespace bench {

namespace {

// A whole ELF file in memory, and its section headers, checked to lie
// inside it.
class elf_file {
public:
    explicit elf_file(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        // A file that couldn't be opened leaves no bytes and is rejected here. The size test comes
        // first because the other two read the header's bytes.
        if (bytes_.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes_.data(), ELFMAG, SELFMAG) != 0 ||
            bytes_[EI_CLASS] != ELFCLASS64)
            return;
        std::memcpy(&header_, bytes_.data(), sizeof header_);
        // The entry size must equal the struct's, since the table is copied below as one array.
        if (header_.e_shentsize != sizeof(Elf64_Shdr) || !inside(header_.e_shoff, header_.e_shnum * sizeof(Elf64_Shdr)))
            return;
        sections_.resize(header_.e_shnum);
        std::memcpy(sections_.data(), bytes_.data() + header_.e_shoff, sections_.size() * sizeof(Elf64_Shdr));
        // Also covers a file with no sections, where 0 >= 0 holds, so a valid object always has an
        // entry for its section names.
        if (header_.e_shstrndx >= sections_.size()) sections_.clear();
    }

    bool valid() const { return !sections_.empty(); }
    const std::vector<Elf64_Shdr> &sections() const { return sections_; }

    // The string at offset in the string table of section index strtab.
    std::string string_at(size_t strtab, size_t offset) const
    {
        if (strtab >= sections_.size()) return {};
        const Elf64_Shdr &s = sections_[strtab];
        if (!inside(s.sh_offset, s.sh_size) || offset >= s.sh_size) return {};
        const char *p = bytes_.data() + s.sh_offset + offset;
        // strnlen stops at the end of the table, so a string without a terminator can't run past
        // it.
        return std::string(p, strnlen(p, s.sh_size - offset));
    }
    std::string section_name(const Elf64_Shdr &s) const { return string_at(header_.e_shstrndx, s.sh_name); }

    // The value (address relative to the load base) of the symbol called
    // name in the symbol table, or 0.
    Elf64_Addr symbol(const char *name) const
    {
        for (const Elf64_Shdr &s : sections_) {
            if (s.sh_type != SHT_SYMTAB || !inside(s.sh_offset, s.sh_size)) continue;
            // Entries are copied out because the buffer promises no alignment; a partial entry at
            // the end is ignored. Symbols with value 0, such as undefined ones, are passed over,
            // and sh_link names the string table that goes with this symbol table.
            for (size_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
                Elf64_Sym sym;
                std::memcpy(&sym, bytes_.data() + s.sh_offset + at, sizeof sym);
                if (sym.st_value != 0 && string_at(s.sh_link, sym.st_name) == name) return sym.st_value;
            }
        }
        return 0;
    }

private:
    bool inside(uint64_t offset, uint64_t size) const
    {
        // Subtracts instead of adding, as offset + size could wrap: with 100 bytes, offset 40 and
        // size 2^64 - 10, the sum would be 30 and pass, while size <= 60 fails.
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }

    std::vector<char> bytes_;
    Elf64_Ehdr header_{};
    std::vector<Elf64_Shdr> sections_;
};

bool is_data_section(const std::string &name)
{
    // Matches at position 0 only, so ".data.rel.ro" and ".rodata.str1.1" count too.
    for (const char *prefix : {".rodata", ".data", ".bss", ".tdata", ".tbss", ".lrodata", ".ldata", ".lbss"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

} // namespace

std::optional<size_t> static_data_bytes(const std::string &path)
{
    const elf_file f(path);
    if (!f.valid()) return std::nullopt;
    size_t n = 0;
    // SHF_ALLOC keeps to sections that take up memory at run time. sh_size is the size in memory,
    // so .bss counts although it has no bytes in the file.
    for (const Elf64_Shdr &s : f.sections())
        if ((s.sh_flags & SHF_ALLOC) != 0 && is_data_section(f.section_name(s))) n += s.sh_size;
    return n;
}

} // namespace bench
