// The game's memory, reached by 32-bit guest address. On the handheld an address is a plain
// pointer; on the desktop it lands in the stand-in's guest memory. Word accesses are single
// aligned loads and stores, relaxed where another thread may touch the same word.
#pragma once

#include <cstdint>

namespace parlando::sys {

using GuestAddress = uint32_t;

uint32_t loadWord(GuestAddress address);
void storeWord(GuestAddress address, uint32_t value);
uint8_t loadByte(GuestAddress address);

// Host view of `size` bytes at `address`, for DMA; null when the range is not mapped.
void* guestPointer(GuestAddress address, uint32_t size);

// Makes patched instruction words visible to instruction fetch.
void syncInstructionWords(GuestAddress address, uint32_t bytes);

}  // namespace parlando::sys
