#pragma once

// The dynamic symbol table of a shared object, read from its ELF image: what
// it offers a host and what it asks of the libraries it is loaded with.

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace plomir::test {

// The names the object defines (defined = true), i.e. what a host (or anyone
// else) can look up in it, or the names it leaves to other objects.
inline std::set<std::string> dynamicSymbols(const char* path, bool defined) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + i * header.e_shentsize;
        if (i < header.e_shnum && at + sizeof s <= image.size()) std::memcpy(&s, image.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + at, sizeof sym);
            if ((sym.st_shndx != SHN_UNDEF) != defined || sym.st_name == 0) continue;
            names.insert(std::string(image.data() + strings.sh_offset + sym.st_name));
        }
    }
    return names;
}

inline std::set<std::string> definedDynamicSymbols(const char* path) {
    return dynamicSymbols(path, true);
}

}  // namespace plomir::test
