// The handheld's memory as the desktop stand-in holds it: main RAM and video memory, reached
// by 32-bit guest address.
#pragma once

#include <cstdint>

namespace standin {

inline constexpr uint32_t RamStart = 0x08000000;
inline constexpr uint32_t RamSize = 32u << 20;
inline constexpr uint32_t VramStart = 0x04000000;
inline constexpr uint32_t VramUncached = 0x44000000;  // mirror of video memory
inline constexpr uint32_t VramSize = 2u << 20;

// Host pointer to `size` bytes at `address`, or null when the range is not mapped.
uint8_t* guestBytes(uint32_t address, uint32_t size);
// The guest address of a host pointer into guest memory, or 0.
uint32_t guestAddressOf(const void* pointer);

// Word access for the game stand-in; relaxed atomic, as the plug-in's threads read the same words.
uint32_t guestLoadWord(uint32_t address);
void guestStoreWord(uint32_t address, uint32_t value);

void clearGuestMemory();

}  // namespace standin
