#include "firmware/guest_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace standin {
namespace {

// A region is zero from the start without being written (the pages that nothing touches are
// never part of the process's memory); clearing writes it only once a pointer into it has gone
// out, which may still be written through after any clear.
struct Region {
    uint8_t* bytes;
    uint32_t size;
    std::atomic<bool> handedOut{false};

    explicit Region(uint32_t bytesInRegion) : size(bytesInRegion) {
        void* const mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::abort();
        bytes = static_cast<uint8_t*>(mapped);
    }
    bool holds(const uint8_t* pointer) const { return pointer >= bytes && pointer < bytes + size; }
};

Region& ram() {
    static Region region(RamSize);
    return region;
}

Region& vram() {
    static Region region(VramSize);
    return region;
}

uint8_t* inRegion(Region& region, uint32_t start, uint32_t address, uint32_t size) {
    if (address < start) return nullptr;
    const uint64_t offset = uint64_t(address) - start;
    if (offset + size > region.size) return nullptr;
    if (!region.handedOut.load(std::memory_order_relaxed)) region.handedOut.store(true, std::memory_order_relaxed);
    return region.bytes + offset;
}

void clear(Region& region) {
    if (!region.handedOut.load(std::memory_order_relaxed)) return;
    std::memset(region.bytes, 0, region.size);
}

uint32_t* wordAt(uint32_t address) {
    uint8_t* bytes = guestBytes(address, 4);
    if (bytes == nullptr || address % 4 != 0) {
        // The handheld would raise a bus error; the stand-in stops loudly instead.
        std::abort();
    }
    return reinterpret_cast<uint32_t*>(bytes);
}

}  // namespace

uint8_t* guestBytes(uint32_t address, uint32_t size) {
    if (uint8_t* bytes = inRegion(ram(), RamStart, address, size)) return bytes;
    if (uint8_t* bytes = inRegion(vram(), VramStart, address, size)) return bytes;
    return inRegion(vram(), VramUncached, address, size);
}

uint32_t guestAddressOf(const void* pointer) {
    const auto* bytes = static_cast<const uint8_t*>(pointer);
    if (ram().holds(bytes)) return RamStart + uint32_t(bytes - ram().bytes);
    if (vram().holds(bytes)) return VramUncached + uint32_t(bytes - vram().bytes);
    return 0;
}

uint32_t guestLoadWord(uint32_t address) { return __atomic_load_n(wordAt(address), __ATOMIC_RELAXED); }

void guestStoreWord(uint32_t address, uint32_t value) { __atomic_store_n(wordAt(address), value, __ATOMIC_RELAXED); }

void clearGuestMemory() {
    clear(ram());
    clear(vram());
}

}  // namespace standin
