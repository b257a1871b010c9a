// The stand-in's module table and its loader, as far as the plug-in needs them.
#pragma once

#include <cstdint>
#include <string>

#include "sys/firmware.h"

namespace standin {

inline constexpr uint16_t UserModule = 0;
inline constexpr uint16_t KernelModule = 0x1000;

// A module the loader has loaded: listed after those loaded before it.
void registerModule(int32_t uid, uint32_t firstSegmentAddress, uint32_t firstSegmentSize, const std::string& name = "game",
                    uint16_t attribute = UserModule);
void resetModules();

// How the plug-in loaders start a plug-in module. GameUid: the block holds the game module's
// uid. Nothing: length 0 and no block, as PPSSPP starts its plug-ins once the game's module is
// loaded. OwnPath: the module's own path with its NUL, as the custom firmwares start their game
// plug-ins while the firmware boots the game, before the game's module is loaded.
enum class PluginStart { GameUid, Nothing, OwnPath };

// Calls `moduleStart` on the caller's thread, as the loader's thread does, with the argument
// block of `form`; returns what it returned.
int startPluginModule(SceKernelThreadEntry moduleStart, PluginStart form, int32_t gameModule,
                      const std::string& ownPath);

}  // namespace standin
