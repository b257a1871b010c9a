// What a plug-in loader passes to module_start. PPSSPP passes nothing; the custom firmwares'
// loaders pass the module's own path, NUL-terminated ("ms0:/SEPLUGINS/parlando.prx"), before
// the game's module exists; a loader that knows the game may pass its module's UID.
#pragma once

#include <cstdint>

#include "core/game_context.h"
#include "sys/firmware.h"

namespace parlando {

enum class StartForm { Nothing, OwnPath, GameUid, Unusable };

struct StartArgument {
    StartForm form;
    SceUID gameModule;  // GameUid only
    Storage storage;    // OwnPath: the storage the path names
};

StartArgument readStartArgument(SceSize length, const void* block);

}  // namespace parlando
