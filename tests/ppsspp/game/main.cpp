// The test game's main thread. The plug-in loader has started the plug-in before this runs. Like
// a game, it takes a few frames to start (a plug-in that waits for the game's module to appear
// patches it meanwhile); it then reports the words at its sites as the plug-in left them, plays
// the scenario on its disc and ends.
#include "dialog.h"
#include "game_firmware.h"
#include "game_paths.h"
#include "scenario_player.h"
#include "trace.h"

using namespace testgame;

namespace {

constexpr int StartFrames = 10;

void reportSites() {
    for (int site = 0; site < SiteCount; ++site) {
        const uint32_t at = siteAddress(site);
        if (at == 0) continue;
        const auto* words = reinterpret_cast<const uint32_t*>(uintptr_t(at));
        const TraceField fields[] = {numberField("site", site), numberField("address", int32_t(at)),
                                     numberField("word", int32_t(words[0])), numberField("next", int32_t(words[1]))};
        trace("site", fields, 4);
    }
}

// With the emulated time, so that the stage can tell how long the game's ticks took.
void traceClock(const char* event) {
    const TraceField field = numberField("us", int32_t(sceKernelGetSystemTimeLow()));
    trace(event, &field, 1);
}

}  // namespace

extern "C" int gameMain(unsigned, void*) {
    for (int frame = 0; frame < StartFrames; ++frame) sceDisplayWaitVblankStart();
    reportSites();
    setUpDialog();
    traceClock("start");
    traceClock(playScenarioFromDisc() ? "end" : "stopped");
    sceKernelExitGame();
    return 0;
}
