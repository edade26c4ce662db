/*
 * Checks which symbols the built shared object offers to the outside by parsing its ELF file
 * directly, without loading it. The section headers lead to the dynamic symbol table, that table
 * leads to its strings, and the names found are compared with the full set of allowed entry
 * points.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace plomir::test {
namespace {

// The names of the symbols the shared object defines in its dynamic symbol
// table, i.e. what a host (or anyone else) can look up in it.
std::set<std::string> definedDynamicSymbols(const char* path) {
    // A file that cannot be opened gives an empty image and so an empty set, which fails the
    // comparison in the test.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
    // Returns a zeroed header when the index or the header's place in the file is out of range;
    // its type then does not match SHT_DYNSYM. Copying avoids alignment trouble in the byte
    // buffer.
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + i * header.e_shentsize;
        if (i < header.e_shnum && at + sizeof s <= image.size()) std::memcpy(&s, image.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        // For a symbol table, sh_link is the index of the section holding its names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + at, sizeof sym);
            // Undefined entries are imports from other libraries, and a name offset of 0 means the
            // symbol has no name.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
            names.insert(std::string(image.data() + strings.sh_offset + sym.st_name));
        }
    }
    return names;
}

TEST(ModuleExports, ExactlyTheHostEntryPoints) {
    // The sets must be equal, so an accidentally exported extra symbol fails just as a missing one
    // does.
    const std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    EXPECT_EQ(definedDynamicSymbols(PLOMIR_BUNDLE_PATH), expected);
}

}  // namespace
}  // namespace plomir::test
