// The stand-in's partition memory: named blocks in the user partition, in guest memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

inline constexpr uint32_t UserPartitionStart = 0x08800000;
inline constexpr uint32_t UserPartitionEnd = 0x0A000000;  // 24 MiB

struct MemoryBlock {
    int id;
    std::string name;
    uint32_t address;
    uint32_t size;  // rounded up to 256 bytes
};

std::vector<MemoryBlock> memoryBlocks();
void resetSysmem();

}  // namespace standin
