// The thread looks every few milliseconds and gives up after a minute, leaving the game as it
// is. Its priority is above the threads a game starts, so it looks as soon as its delay ends:
// the game's module is found within one delay of its loading, long before its dialog runs.
// It ends by returning and is deleted at module stop, which therefore never races its end.
#include "core/game_wait.h"

#include "core/game_module_search.h"
#include "core/startup.h"
#include "sys/firmware.h"
#include "sys/shared_word.h"

namespace parlando {
namespace {

constexpr int WaitPriority = 8;
constexpr int WaitStackBytes = 8192;  // the rest of start-up runs here
constexpr SceUInt LookIntervalMicroseconds = 5000;
constexpr uint32_t MaxLooks = 60'000'000 / LookIntervalMicroseconds;
constexpr SceUID NoThread = -1;

SceUID waitThread = NoThread;
SharedWord<uint32_t> stopRequested;

int waitForGame(SceSize, void*) {
    for (uint32_t look = 0; look < MaxLooks; ++look) {
        sceKernelDelayThread(LookIntervalMicroseconds);
        if (stopRequested.get() != 0) return 0;
        if (findGameModule()) {
            startUp();
            break;
        }
    }
    reportStartUp();
    return 0;
}

}  // namespace

bool startGameWait() {
    stopRequested.set(0);
    waitThread = sceKernelCreateThread("waitThread", waitForGame, WaitPriority, WaitStackBytes, 0, nullptr);
    if (waitThread < 0) {
        waitThread = NoThread;
        return false;
    }
    if (sceKernelStartThread(waitThread, 0, nullptr) >= 0) return true;
    sceKernelDeleteThread(waitThread);
    waitThread = NoThread;
    return false;
}

void stopGameWait() {
    if (waitThread == NoThread) return;
    stopRequested.set(1);
    sceKernelWaitThreadEnd(waitThread, nullptr);
    sceKernelDeleteThread(waitThread);
    waitThread = NoThread;
}

}  // namespace parlando
