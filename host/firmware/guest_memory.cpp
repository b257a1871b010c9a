#include "guest_memory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace standin {
namespace {

std::vector<uint8_t>& ram() {
    static std::vector<uint8_t> bytes(RamSize);
    return bytes;
}

std::vector<uint8_t>& vram() {
    static std::vector<uint8_t> bytes(VramSize);
    return bytes;
}

uint8_t* inRegion(std::vector<uint8_t>& region, uint32_t start, uint32_t address, uint32_t size) {
    if (address < start) return nullptr;
    const uint64_t offset = uint64_t(address) - start;
    if (offset + size > region.size()) return nullptr;
    return region.data() + offset;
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
    if (bytes >= ram().data() && bytes < ram().data() + ram().size()) return RamStart + uint32_t(bytes - ram().data());
    if (bytes >= vram().data() && bytes < vram().data() + vram().size())
        return VramUncached + uint32_t(bytes - vram().data());
    return 0;
}

uint32_t guestLoadWord(uint32_t address) { return __atomic_load_n(wordAt(address), __ATOMIC_RELAXED); }

void guestStoreWord(uint32_t address, uint32_t value) { __atomic_store_n(wordAt(address), value, __ATOMIC_RELAXED); }

void clearGuestMemory() {
    std::memset(ram().data(), 0, ram().size());
    std::memset(vram().data(), 0, vram().size());
}

}  // namespace standin
