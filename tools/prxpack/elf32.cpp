/*
 * Parses an ELF file held in memory into a header, segments and named sections, and gives access
 * to section bytes, relocations and symbols on top of that. readElf tests the ranges of the tables
 * and of each section with file contents, and sectionBytes relies on those tests when it cuts a
 * view out of the file's bytes. The views and section pointers handed out refer into the ElfFile,
 * so it must outlive them unchanged. Malformed input and file errors both surface as a Failure.
 */
#include "elf32.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace prxpack {

std::string hex(uint32_t value) {
    // The longest result, "0xffffffff", takes 11 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// A newline between a and b comes out as a\x0ab. A backslash is printable and is kept as it is, so
// the result cannot be turned back with certainty.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        // char may be signed; without the cast a byte such as 0xE9 could be negative and would
        // print with extra digits.
        const auto byte = uint8_t(c);
        if (byte >= 0x20 && byte < 0x7F) {
            line += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        }
    }
    return line;
}

namespace {

// The 64-bit parameters keep a 32-bit offset and size from wrapping to a small sum that would
// pass.
void need(std::span<const uint8_t> bytes, uint64_t offset, uint64_t count, const char* what) {
    if (offset + count > bytes.size()) throw Failure(std::string(what) + " lies outside the file");
}

// An offset past the table gives an empty name, and a name without a terminator ends with the
// table.
std::string nameAt(std::span<const uint8_t> strings, uint32_t offset) {
    std::string name;
    for (uint32_t at = offset; at < strings.size() && strings[at] != 0; ++at) name += char(strings[at]);
    return name;
}

}  // namespace

void writeLe16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void writeLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    writeLe16(bytes, uint16_t(value));
    writeLe16(bytes, uint16_t(value >> 16));
}

ElfFile readElf(std::vector<uint8_t> bytes) {
    ElfFile elf{std::move(bytes), {}, {}, {}};
    // Taken after the move, so it views the bytes the result owns and not the emptied parameter.
    const std::span<const uint8_t> file(elf.bytes);
    // The size test comes first and covers every fixed header read below, all within the first 52
    // bytes.
    if (file.size() < ElfHeaderBytes || file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F')
        throw Failure("not an ELF file");
    if (file[4] != 1 || file[5] != 1) throw Failure("not a 32-bit little-endian ELF file");
    ElfHeader& h = elf.header;
    h.type = readLe16(file, 16);
    h.machine = readLe16(file, 18);
    if (h.machine != ElfMachineMips) throw Failure("not a MIPS ELF file");
    h.entry = readLe32(file, 24);
    h.programHeaderOffset = readLe32(file, 28);
    h.sectionHeaderOffset = readLe32(file, 32);
    h.flags = readLe32(file, 36);
    h.programHeaderCount = readLe16(file, 44);
    h.sectionCount = readLe16(file, 48);
    h.sectionNameIndex = readLe16(file, 50);

    need(file, h.programHeaderOffset, uint64_t(h.programHeaderCount) * ProgramHeaderBytes, "the program headers");
    for (uint32_t i = 0; i < h.programHeaderCount; ++i) {
        const size_t at = h.programHeaderOffset + i * ProgramHeaderBytes;
        ProgramHeader p{};
        // The order is that of the fields in the file, one 32-bit word each, so it must not be
        // changed to match the struct.
        uint32_t* fields[] = {&p.type, &p.offset, &p.address, &p.physicalAddress,
                              &p.fileBytes, &p.memoryBytes, &p.flags, &p.align};
        for (size_t f = 0; f < 8; ++f) *fields[f] = readLe32(file, at + 4 * f);
        elf.programs.push_back(p);
    }

    need(file, h.sectionHeaderOffset, uint64_t(h.sectionCount) * SectionHeaderBytes, "the section headers");
    // Names are resolved after the loop, because the section holding them can come later in the
    // table than the sections it names.
    std::vector<uint32_t> nameOffsets;
    for (uint32_t i = 0; i < h.sectionCount; ++i) {
        const size_t at = h.sectionHeaderOffset + i * SectionHeaderBytes;
        Section s{};
        nameOffsets.push_back(readLe32(file, at));
        uint32_t* fields[] = {&s.type, &s.flags, &s.address, &s.offset, &s.size, &s.link, &s.info, &s.align, &s.entrySize};
        for (size_t f = 0; f < 9; ++f) *fields[f] = readLe32(file, at + 4 + 4 * f);
        // Bss and null sections are exempt, as their offset and size need not describe bytes in
        // the file.
        if (s.type != SectionNoBits && s.type != SectionNull) need(file, s.offset, s.size, "a section");
        elf.sections.push_back(s);
    }
    if (h.sectionCount != 0) {
        if (h.sectionNameIndex >= h.sectionCount) throw Failure("the section name table lies outside the file");
        const std::span<const uint8_t> names = sectionBytes(elf, elf.sections[h.sectionNameIndex]);
        for (uint32_t i = 0; i < h.sectionCount; ++i) elf.sections[i].name = nameAt(names, nameOffsets[i]);
    }
    return elf;
}

// Expects a section of this same file as readElf left it; the subspan itself tests nothing.
std::span<const uint8_t> sectionBytes(const ElfFile& elf, const Section& section) {
    if (section.type == SectionNoBits || section.type == SectionNull) return {};
    return std::span<const uint8_t>(elf.bytes).subspan(section.offset, section.size);
}

std::vector<Relocation> relocationsOf(const ElfFile& elf, const Section& section) {
    const std::span<const uint8_t> bytes = sectionBytes(elf, section);
    if (bytes.size() % RelocationBytes != 0)
        throw Failure(section.name + ": " + std::to_string(bytes.size()) + " bytes is not a whole number of relocations");
    std::vector<Relocation> relocations;
    for (size_t at = 0; at + RelocationBytes <= bytes.size(); at += RelocationBytes)
        relocations.push_back({readLe32(bytes, at), readLe32(bytes, at + 4)});
    return relocations;
}

uint16_t symbolSection(const ElfFile& elf, const Section& symbols, uint32_t symbol) {
    const std::span<const uint8_t> table = sectionBytes(elf, symbols);
    // Symbol 3 starts at byte 48, and its section index is read at byte 62. The product is 64-bit
    // so that a huge symbol number is refused and does not wrap.
    const uint64_t at = uint64_t(symbol) * SymbolBytes;
    if (symbols.type != SectionSymbols || at + SymbolBytes > table.size())
        throw Failure("a relocation names a symbol outside its symbol table");
    return readLe16(table, size_t(at + 14));
}

std::optional<std::pair<const Section*, const Section*>> overlappingSections(const ElfFile& elf) {
    std::vector<const Section*> held;
    for (const Section& s : elf.sections)
        if (s.allocated() && s.size != 0) held.push_back(&s);
    // Stable, so sections at the same address stay in file order and the pair reported does not
    // vary.
    std::stable_sort(held.begin(), held.end(), [](const Section* a, const Section* b) { return a->address < b->address; });
    // Comparing neighbours is enough: while no neighbours overlap, each section ends before or
    // where the next begins, so none can reach a later one. A section ending at 0x100 may be
    // followed by one at 0x100, but not by one at 0xF0.
    for (size_t i = 1; i < held.size(); ++i)
        if (held[i]->address < sectionEnd(*held[i - 1])) return std::pair{held[i - 1], held[i]};
    return std::nullopt;
}

// The first section of that name, or null if there is none.
const Section* findSection(const ElfFile& elf, const std::string& name) {
    for (const Section& section : elf.sections)
        if (section.name == name) return &section;
    return nullptr;
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read " + path);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Failure("cannot read " + path);
    return bytes;
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closed before the test, so an error on the final flush is noticed while the target is
        // still untouched.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw Failure("cannot write " + path);
        }
    }
    // On POSIX systems this replaces an existing target in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw Failure("cannot write " + path);
    }
}

}  // namespace prxpack
