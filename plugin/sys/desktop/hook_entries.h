// Desktop: the hook entries live in a small region of guest memory reserved for the plug-in's
// code, in the same 256 MiB region as the game, so the patched J/JAL words are the handheld's.
// The game stand-in's interpreter runs an entry when the game jumps into that region.
#pragma once

#include "sys/hook_registers.h"
#include "sys/guest_memory.h"

namespace parlando::sys {

inline constexpr GuestAddress PluginCodeBase = 0x09FFF000;
inline constexpr uint32_t PluginCodeSize = 0x1000;
inline constexpr uint32_t HookEntryStride = 16;

// Runs the game routine at `routine` on `registers` until it returns; ra is back as it was.
using GuestCall = void (*)(void* context, HookRegisters& registers, GuestAddress routine);

// If `address` is a hook entry: runs it on the game's registers as they are right after the
// game's jump into it, and returns true. The game then resumes at registers.continueAddress
// with every register as the record holds it.
bool runHookEntry(GuestAddress address, HookRegisters& registers, GuestCall callGame, void* context);

// The site whose entry lies at `address`, or -1.
int hookEntrySite(GuestAddress address);

}  // namespace parlando::sys
