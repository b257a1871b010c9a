// The module's entry and exit. Start-up runs in the loader's thread; any failure before the
// patching leaves the game untouched and the plug-in idle. Both entries always return 0 so the
// module stays resident whatever happened.
#include "core/module.h"

#include <cstring>

#include "core/game_context.h"
#include "core/settings.h"
#include "core/startup.h"
#include "game/info_overlay.h"
#include "game/patcher.h"
#include "playback/playback_engine.h"
#include "playback/voice_pack.h"

extern "C" const ModuleInfoRecord module_info = {0, {1, 0}, "parlando"};

namespace parlando {
namespace {

bool queryGameBase(SceUID gameModule) {
    SceKernelModuleInfo info{};
    info.size = sizeof info;
    if (sceKernelQueryModuleInfo(gameModule, &info) != 0) return false;
    gameContext.GameBase = info.segmentAddress[0];
    return true;
}

void start(SceSize argumentLength, const void* argumentBlock) {
    if (argumentLength < sizeof(SceUID)) return;
    SceUID gameModule = 0;
    std::memcpy(&gameModule, argumentBlock, sizeof gameModule);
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

}  // namespace
}  // namespace parlando

using namespace parlando;

extern "C" int module_start(SceSize argumentLength, void* argumentBlock) {
    start(argumentLength, argumentBlock);
    return 0;
}

extern "C" int module_stop(SceSize, void*) {
    stopPlayback();
    releaseOverlay();
    closeVoicePack(&voicePack);
    return 0;
}
