// The module's entry and exit. Any failure before the patching leaves the game untouched and
// the plug-in idle. Both entries always return 0 so the module stays resident whatever happened.
//
// A loader that passes the game module's UID, or starts the plug-in once the game's module is
// loaded (PPSSPP), has start-up run in its own thread. A loader that starts the plug-in before
// the game's module exists (the custom firmwares') gets its thread back at once: the plug-in's
// waiting thread finds the game's module when it appears, and nothing of the game's memory is
// taken before then.
#include "sys/module_info.h"

#include "core/game_context.h"
#include "core/game_module_search.h"
#include "core/game_wait.h"
#include "core/start_argument.h"
#include "core/startup.h"
#include "game/info_overlay.h"
#include "playback/playback_engine.h"
#include "playback/voice_pack.h"

namespace parlando {
namespace {

// True when start-up ended here; false when the waiting thread goes on with it.
bool start(SceSize argumentLength, const void* argumentBlock) {
    const StartArgument argument = readStartArgument(argumentLength, argumentBlock);
    if (argument.form == StartForm::Unusable) return true;
    gameContext.storage = argument.storage;
    if (!detectGame()) return true;
    if (argument.form == StartForm::GameUid) {
        if (takeGameModule(argument.gameModule)) startUp();
        return true;
    }
    if (findGameModule()) {
        startUp();
        return true;
    }
    return !startGameWait();
}

}  // namespace
}  // namespace parlando

using namespace parlando;

extern "C" int module_start(SceSize argumentLength, void* argumentBlock) {
    if (start(argumentLength, argumentBlock)) reportStartUp();
    return 0;
}

extern "C" int module_stop(SceSize, void*) {
    stopGameWait();
    stopPlayback();
    releaseOverlay();
    closeVoicePack(&voicePack);
    return 0;
}
