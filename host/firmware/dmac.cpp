// sceDmac: sceDmacMemcpy.
//
// Behaviour kept from the handheld, checks in this order: a size of 0 gives 0x80000104; a null
// or unmapped address 0x80000103; an end (address + size) or a size at or above 0x80000000
// 0x80000023. Odd sizes copy fine. The copy bypasses the processor's data cache; on the desktop
// both see the same memory, so nothing is lost when the caller forgets the maintenance.
// Beyond the handheld: a range that starts in guest memory but runs past its region gives
// 0x80000103 instead of touching foreign memory. Pointers outside guest memory are the plug-in's
// own buffers (its image lives in the desktop process), taken as valid. The time a long copy
// takes on the handheld (about size / 236 microseconds) is not modelled: the copy is immediate.
#include "firmware/dmac.h"

#include <cstring>
#include <mutex>

#include "firmware/guest_memory.h"
#include "sys/firmware.h"

namespace standin {
namespace {

constexpr int ErrorInvalidSize = int(0x80000104);
constexpr int ErrorInvalidPointer = int(0x80000103);
constexpr int ErrorPrivilegeRequired = int(0x80000023);
constexpr uint64_t KernelSpace = 0x80000000;

struct DmacState {
    std::mutex lock;
    std::vector<DmaTransfer> transfers;
    uint64_t guestWrites = 0;
};

DmacState& dmac() {
    static DmacState state;
    return state;
}

int checkTransfer(uint32_t destination, uint32_t source, const void* destinationPointer, const void* sourcePointer,
                  uint32_t size) {
    if (size == 0) return ErrorInvalidSize;
    if (destinationPointer == nullptr || sourcePointer == nullptr) return ErrorInvalidPointer;
    if (uint64_t(destination) + size >= KernelSpace || uint64_t(source) + size >= KernelSpace || size >= KernelSpace)
        return ErrorPrivilegeRequired;
    if (destination != 0 && guestBytes(destination, size) == nullptr) return ErrorInvalidPointer;
    if (source != 0 && guestBytes(source, size) == nullptr) return ErrorInvalidPointer;
    return 0;
}

}  // namespace

std::vector<DmaTransfer> dmaTransfers() {
    std::lock_guard guard(dmac().lock);
    return dmac().transfers;
}

std::vector<DmaTransfer> takeDmaTransfers() {
    std::lock_guard guard(dmac().lock);
    std::vector<DmaTransfer> transfers;
    transfers.swap(dmac().transfers);
    return transfers;
}

uint64_t guestDmaWrites() {
    std::lock_guard guard(dmac().lock);
    return dmac().guestWrites;
}

void resetDmac() {
    std::lock_guard guard(dmac().lock);
    dmac().transfers.clear();
}

}  // namespace standin

using namespace standin;

extern "C" int sceDmacMemcpy(void* destination, const void* source, SceSize size) {
    const uint32_t to = guestAddressOf(destination);
    const uint32_t from = guestAddressOf(source);
    const int result = checkTransfer(to, from, destination, source, size);
    if (result == 0) std::memmove(destination, source, size);
    std::lock_guard guard(dmac().lock);
    dmac().transfers.push_back(DmaTransfer{to, from, size, result});
    if (result == 0 && to != 0) ++dmac().guestWrites;
    return result;
}
