// SysMemUserForUser: sceKernelAllocPartitionMemory, sceKernelGetBlockHeadAddr,
// sceKernelFreePartitionMemory.
//
// Behaviour kept from the handheld: only the user partition (2) is served here; partitions
// 1, 3 and 4 give 0x800200D6, others 0x800200D2. Sizes round up to 256 bytes. Type 0 takes the
// lowest free address, type 1 the highest, type 2 the given address (rounded down to 256).
// A size of 0, or one that does not fit, gives 0x800200D9; a null name 0x80020001. A bad block
// id gives address 0 and 0x800200CB on free.
#include "firmware/sysmem.h"

#include <algorithm>
#include <mutex>

#include "firmware/faults.h"
#include "firmware/guest_memory.h"
#include "firmware/kernel_errors.h"
#include "sys/firmware.h"

namespace standin {
namespace {

constexpr int ErrorIllegalPartition = int(0x800200D2);
constexpr int ErrorPartitionNotUsable = int(0x800200D6);
constexpr int ErrorNoMemory = int(0x800200D9);
constexpr int ErrorBadBlockType = int(0x800200D8);
constexpr int ErrorUnknownBlock = int(0x800200CB);
constexpr uint32_t Granule = 256;

struct SysmemState {
    std::mutex lock;
    std::vector<MemoryBlock> blocks;  // sorted by address
    int nextId = 0x1001;
};

SysmemState& sysmem() {
    static SysmemState state;
    return state;
}

bool fits(uint32_t address, uint32_t size) {
    if (address < UserPartitionStart || uint64_t(address) + size > UserPartitionEnd) return false;
    for (const MemoryBlock& block : sysmem().blocks)
        if (address < block.address + block.size && block.address < address + size) return false;
    return true;
}

// Candidate addresses: the partition's ends and the edges of every block.
int64_t findPlace(int type, uint32_t size, uint32_t wanted) {
    if (type == 2) return fits(wanted, size) ? int64_t(wanted) : -1;
    std::vector<uint32_t> candidates{UserPartitionStart, UserPartitionEnd - size};
    for (const MemoryBlock& block : sysmem().blocks) {
        candidates.push_back(block.address + block.size);
        candidates.push_back(block.address - size);
    }
    std::sort(candidates.begin(), candidates.end());
    if (type == 1) std::reverse(candidates.begin(), candidates.end());
    for (uint32_t address : candidates)
        if (fits(address, size)) return address;
    return -1;
}

}  // namespace

std::vector<MemoryBlock> memoryBlocks() {
    std::lock_guard guard(sysmem().lock);
    return sysmem().blocks;
}

void resetSysmem() {
    std::lock_guard guard(sysmem().lock);
    sysmem().blocks.clear();
    sysmem().nextId = 0x1001;
}

}  // namespace standin

using namespace standin;

extern "C" SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, int type, SceSize size,
                                                void* address) {
    std::lock_guard guard(sysmem().lock);
    if (partition == 1 || partition == 3 || partition == 4) return ErrorPartitionNotUsable;
    if (partition != 2) return ErrorIllegalPartition;
    if (name == nullptr) return ErrorIllegalArgument;
    if (type < 0 || type > 2) return ErrorBadBlockType;
    if (shouldFail(FaultCall::AllocPartition)) return ErrorNoMemory;
    if (size == 0 || size > UserPartitionEnd - UserPartitionStart) return ErrorNoMemory;
    const uint32_t rounded = (size + Granule - 1) / Granule * Granule;
    const uint32_t wanted = uint32_t(reinterpret_cast<uintptr_t>(address)) / Granule * Granule;
    const int64_t place = findPlace(type, rounded, wanted);
    if (place < 0) return ErrorNoMemory;
    MemoryBlock block{sysmem().nextId++, name, uint32_t(place), rounded};
    auto& blocks = sysmem().blocks;
    blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), block,
                                   [](const MemoryBlock& a, const MemoryBlock& b) { return a.address < b.address; }),
                  block);
    return block.id;
}

extern "C" void* sceKernelGetBlockHeadAddr(SceUID blockId) {
    std::lock_guard guard(sysmem().lock);
    for (const MemoryBlock& block : sysmem().blocks)
        if (block.id == blockId) return guestBytes(block.address, block.size);
    return nullptr;
}

extern "C" int sceKernelFreePartitionMemory(SceUID blockId) {
    std::lock_guard guard(sysmem().lock);
    auto& blocks = sysmem().blocks;
    auto found = std::find_if(blocks.begin(), blocks.end(), [&](const MemoryBlock& b) { return b.id == blockId; });
    if (found == blocks.end()) return ErrorUnknownBlock;
    blocks.erase(found);
    return 0;
}
