// Desktop: guest addresses land in the firmware stand-in's memory.
#include "sys/guest_memory.h"

#include "firmware/guest_memory.h"

namespace parlando::sys {

uint32_t loadWord(GuestAddress address) { return standin::guestLoadWord(address); }

void storeWord(GuestAddress address, uint32_t value) { standin::guestStoreWord(address, value); }

uint8_t loadByte(GuestAddress address) {
    const uint8_t* byte = standin::guestBytes(address, 1);
    return byte == nullptr ? 0 : __atomic_load_n(byte, __ATOMIC_RELAXED);
}

void* guestPointer(GuestAddress address, uint32_t size) { return standin::guestBytes(address, size); }

// The desktop interpreter reads instructions straight from guest memory: nothing to flush.
void syncInstructionWords(GuestAddress, uint32_t) {}

}  // namespace parlando::sys
