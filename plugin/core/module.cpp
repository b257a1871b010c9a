// The module's entry and exit. Start-up runs in the loader's thread; any failure before the
// patching leaves the game untouched and the plug-in idle. Both entries always return 0 so the
// module stays resident whatever happened.
#include "sys/module_info.h"

#include <cstring>

#include "core/game_context.h"
#include "core/settings.h"
#include "core/startup.h"
#include "game/info_overlay.h"
#include "game/patcher.h"
#include "game/supported_games.h"
#include "playback/playback_engine.h"
#include "playback/voice_pack.h"
#include "sys/observation.h"

namespace parlando {
namespace {

bool queryGameBase(SceUID gameModule) {
    SceKernelModuleInfo info{};
    info.size = sizeof info;
    if (sceKernelQueryModuleInfo(gameModule, &info) != 0) return false;
    gameContext.GameBase = info.segmentAddress[0];
    return true;
}

// A loader passes the game module's UID as the block's first word. One that passes no block at
// all (PPSSPP starts every plug-in with length 0) leaves the module to be found at the games' link
// address; a block too short for a UID means no game.
SceUID findGameModule(SceSize argumentLength, const void* argumentBlock) {
    if (argumentLength == 0)
        return sceKernelGetModuleIdByAddress(reinterpret_cast<const void*>(uintptr_t(LinkBase)));
    if (argumentLength < sizeof(SceUID)) return -1;
    SceUID gameModule = 0;
    std::memcpy(&gameModule, argumentBlock, sizeof gameModule);
    return gameModule;
}

void start(SceSize argumentLength, const void* argumentBlock) {
    const SceUID gameModule = findGameModule(argumentLength, argumentBlock);
    if (gameModule < 0) return;
    if (!detectGame()) return;
    if (!queryGameBase(gameModule)) return;
    if (!chooseClipFormat()) return;
    readSettings(&settings, SettingsPath);
    writeSettings(&settings, SettingsPath);
    installPatches();
    if (!startPlayback()) return;
    setUpOverlay();
    showOverlayText(OverlayMessageTicks, BannerText);
}

// A watcher learns where start-up stopped.
void reportStartUp() {
    const bool clips = gameContext.formatInit != nullptr;
    sys::observeStartUp({uint32_t(gameContext.game), clips ? gameContext.format : nullptr, gameContext.clipFolder,
                         packMode(voicePack) ? voicePack.loadedEntryCount : 0});
}

}  // namespace
}  // namespace parlando

using namespace parlando;

extern "C" int module_start(SceSize argumentLength, void* argumentBlock) {
    start(argumentLength, argumentBlock);
    reportStartUp();
    return 0;
}

extern "C" int module_stop(SceSize, void*) {
    stopPlayback();
    releaseOverlay();
    closeVoicePack(&voicePack);
    return 0;
}
