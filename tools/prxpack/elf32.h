// Reading a 32-bit little-endian MIPS ELF file: its header, sections, symbols and relocations.
// Every read is bounds-checked; a malformed file is a Failure with the one line to print.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "little_endian.h"

namespace prxpack {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value as the messages show it: "0x" and lower-case hex digits.
std::string hex(uint32_t value);
// The text as one line of printable characters: names in a file may hold any byte, shown as \xNN.
std::string oneLine(const std::string& text);

inline constexpr uint16_t ElfTypeExecutable = 2;
inline constexpr uint16_t ElfMachineMips = 8;
inline constexpr uint32_t SectionNull = 0;  // holds nothing, whatever its offset and size say
inline constexpr uint32_t SectionProgramBits = 1;
inline constexpr uint32_t SectionSymbols = 2;
inline constexpr uint32_t SectionStrings = 3;
inline constexpr uint32_t SectionNoBits = 8;
inline constexpr uint32_t SectionRelocations = 9;
inline constexpr uint32_t SectionFlagWrite = 1;
inline constexpr uint32_t SectionFlagAlloc = 2;
inline constexpr uint32_t SectionFlagExecute = 4;
inline constexpr uint32_t ProgramLoad = 1;

inline constexpr uint32_t ElfHeaderBytes = 52;
inline constexpr uint32_t ProgramHeaderBytes = 32;
inline constexpr uint32_t SectionHeaderBytes = 40;
inline constexpr uint32_t RelocationBytes = 8;
inline constexpr uint32_t SymbolBytes = 16;

struct ElfHeader {
    uint16_t type, machine;
    uint32_t entry, programHeaderOffset, sectionHeaderOffset, flags;
    uint16_t programHeaderCount, sectionCount, sectionNameIndex;
};

struct ProgramHeader {
    uint32_t type, offset, address, physicalAddress, fileBytes, memoryBytes, flags, align;
};

struct Section {
    std::string name;
    uint32_t type, flags, address, offset, size, link, info, align, entrySize;
    bool allocated() const { return (flags & SectionFlagAlloc) != 0; }
};

// Where a section ends in memory, past 4 GiB if its address and size say so.
inline uint64_t sectionEnd(const Section& section) { return uint64_t(section.address) + section.size; }

struct Relocation {
    uint32_t offset;
    uint32_t info;
    uint32_t kind() const { return info & 0xFF; }
    uint32_t symbol() const { return info >> 8; }
};

struct ElfFile {
    std::vector<uint8_t> bytes;
    ElfHeader header;
    std::vector<ProgramHeader> programs;
    std::vector<Section> sections;
};

using byte_order::readLe16;
using byte_order::readLe32;
void writeLe16(std::vector<uint8_t>& bytes, uint16_t value);
void writeLe32(std::vector<uint8_t>& bytes, uint32_t value);

// Fails unless the file is a 32-bit little-endian MIPS ELF whose tables lie inside it.
ElfFile readElf(std::vector<uint8_t> bytes);
// The section's bytes in the file: none for the bss and for a null section.
std::span<const uint8_t> sectionBytes(const ElfFile& elf, const Section& section);
// Fails unless the section holds whole relocation records.
std::vector<Relocation> relocationsOf(const ElfFile& elf, const Section& section);
// The first two allocated sections, by address, that hold bytes in common.
std::optional<std::pair<const Section*, const Section*>> overlappingSections(const ElfFile& elf);
// The section index of a symbol of the symbol table `symbols` (0: undefined).
uint16_t symbolSection(const ElfFile& elf, const Section& symbols, uint32_t symbol);
const Section* findSection(const ElfFile& elf, const std::string& name);

std::vector<uint8_t> readWholeFile(const std::string& path);
// Writes through a temporary file beside the target, so a failed write leaves no output.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace prxpack
