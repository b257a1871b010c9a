// Finding the game's main module: never the plug-in's own, and only a user module whose sites
// hold what the hook table expects of the detected game.
#pragma once

#include "sys/firmware.h"

namespace parlando {

// The module `moduleId` is the detected game's: sets GameBase from its first segment.
bool takeGameModule(SceUID moduleId);

// Looks through the loaded modules for the detected game's; sets GameBase when one is found.
bool findGameModule();

}  // namespace parlando
