// Turns a linked MIPS executable at address 0 with its relocations kept (ld -q) into a
// relocatable user module: one load segment, the relocations the loader applies in sections
// of its own kind, the module information's file offset in the segment's physical address.
#pragma once

#include <cstdint>
#include <vector>

#include "elf32.h"

namespace prxpack {

struct PackedModule {
    std::vector<uint8_t> bytes;
    uint32_t imageBytes;   // in the file
    uint32_t memoryBytes;  // with the bss
    uint32_t relocationCount;
};

// Fails with the reason when the loader could not take the result.
PackedModule packModule(const ElfFile& elf);

}  // namespace prxpack
