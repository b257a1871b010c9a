// Handheld: a guest address is a plain pointer into the one address space the game and the
// plug-in share.
#include "sys/guest_memory.h"

#include <cstdint>

#include "sys/firmware.h"

namespace parlando::sys {
namespace {

template <typename T>
T* at(GuestAddress address) {
    return reinterpret_cast<T*>(uintptr_t(address));
}

}  // namespace

uint32_t loadWord(GuestAddress address) { return __atomic_load_n(at<uint32_t>(address), __ATOMIC_RELAXED); }

void storeWord(GuestAddress address, uint32_t value) { __atomic_store_n(at<uint32_t>(address), value, __ATOMIC_RELAXED); }

uint8_t loadByte(GuestAddress address) { return __atomic_load_n(at<uint8_t>(address), __ATOMIC_RELAXED); }

void* guestPointer(GuestAddress address, uint32_t) { return at<void>(address); }

// The patched words sit in the data cache; instruction fetch reads memory through its own cache.
void syncInstructionWords(GuestAddress address, uint32_t bytes) {
    sceKernelDcacheWritebackRange(at<void>(address), bytes);
    sceKernelIcacheInvalidateRange(at<void>(address), bytes);
}

}  // namespace parlando::sys
