// SysMemUserForUser: sceKernelAllocPartitionMemory, sceKernelGetBlockHeadAddr,
// sceKernelFreePartitionMemory.
//
// Behaviour kept from the handheld: only the user partition (2) is served here; partitions
// 1, 3 and 4 give 0x800200D6, others 0x800200D2. Sizes round up to 256 bytes. Type 0 takes the
// lowest free address, type 1 the highest, type 2 the given address (rounded down to 256).
// A size of 0, or one that does not fit, gives 0x800200D9; a null name 0x80020001. A bad block
// id, also the id of another kind of kernel object, gives address 0 and 0x800200CB on free.
//
// The stand-in: block ids come from the kernel's one pool (object_pool.h).
#include "firmware/sysmem.h"

#include <algorithm>

#include "firmware/faults.h"
#include "firmware/guest_memory.h"
#include "firmware/kernel_errors.h"
#include "firmware/object_pool.h"
#include "firmware/scheduler.h"
#include "sys/firmware.h"

namespace standin {
namespace {

constexpr int ErrorIllegalPartition = int(0x800200D2);
constexpr int ErrorPartitionNotUsable = int(0x800200D6);
constexpr int ErrorNoMemory = int(0x800200D9);
constexpr int ErrorBadBlockType = int(0x800200D8);
constexpr int ErrorUnknownBlock = int(0x800200CB);
constexpr uint32_t Granule = 256;

using scheduler::Lock;

struct Block : object_pool::Object {
    static constexpr object_pool::Kind PoolKind = object_pool::Kind::MemoryBlock;

    Block(std::string name, uint32_t address, uint32_t size) : name(std::move(name)), address(address), size(size) {}

    std::string name;
    uint32_t address;
    uint32_t size;
};

// Sorted by address.
std::vector<MemoryBlock> blocks() {
    std::vector<MemoryBlock> list;
    for (const auto& [id, block] : object_pool::all<Block>()) list.push_back({id, block->name, block->address, block->size});
    std::sort(list.begin(), list.end(), [](const MemoryBlock& a, const MemoryBlock& b) { return a.address < b.address; });
    return list;
}

bool fits(const std::vector<MemoryBlock>& taken, uint32_t address, uint32_t size) {
    if (address < UserPartitionStart || uint64_t(address) + size > UserPartitionEnd) return false;
    for (const MemoryBlock& block : taken)
        if (address < block.address + block.size && block.address < address + size) return false;
    return true;
}

// Candidate addresses: the partition's ends and the edges of every block.
int64_t findPlace(int type, uint32_t size, uint32_t wanted) {
    const std::vector<MemoryBlock> taken = blocks();
    if (type == 2) return fits(taken, wanted, size) ? int64_t(wanted) : -1;
    std::vector<uint32_t> candidates{UserPartitionStart, UserPartitionEnd - size};
    for (const MemoryBlock& block : taken) {
        candidates.push_back(block.address + block.size);
        candidates.push_back(block.address - size);
    }
    std::sort(candidates.begin(), candidates.end());
    if (type == 1) std::reverse(candidates.begin(), candidates.end());
    for (uint32_t address : candidates)
        if (fits(taken, address, size)) return address;
    return -1;
}

}  // namespace

std::vector<MemoryBlock> memoryBlocks() {
    Lock lock = scheduler::lockKernel();
    return blocks();
}

void resetSysmem() {
    Lock lock = scheduler::lockKernel();
    object_pool::removeAll(object_pool::Kind::MemoryBlock);
}

}  // namespace standin

using namespace standin;

extern "C" SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, int type, SceSize size,
                                                void* address) {
    Lock lock = scheduler::lockKernel();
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
    return object_pool::add(std::make_unique<Block>(name, uint32_t(place), rounded));
}

extern "C" void* sceKernelGetBlockHeadAddr(SceUID blockId) {
    Lock lock = scheduler::lockKernel();
    const Block* block = object_pool::find<Block>(blockId);
    return block == nullptr ? nullptr : guestBytes(block->address, block->size);
}

extern "C" int sceKernelFreePartitionMemory(SceUID blockId) {
    Lock lock = scheduler::lockKernel();
    if (object_pool::find<Block>(blockId) == nullptr) return ErrorUnknownBlock;
    object_pool::remove(blockId);
    return 0;
}
