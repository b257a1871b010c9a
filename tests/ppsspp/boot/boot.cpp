// The disc's boot module: starts parlando.prx the way the custom firmwares' game plug-in loaders
// do (sceKernelLoadModule(path), then sceKernelStartModule with the path and its NUL as the
// argument, before the game's main module is loaded), then loads the test game as a relocatable
// module, which lands above the plug-in, and starts it at once, as the firmware boots a game.
//
// What to do comes from the disc (BootPlan). Every report is a trace line on the emulator's
// standard output: the plug-in's start, the game's load with its base, and the emulated time
// from the load to the moment the watched site (the last one patched) changed. Without a game,
// the state of the plug-in's waiting thread at two moments and how long its stop took.
#include <cstring>

#include "boot_firmware.h"
#include "trace.h"

using namespace testgame;

namespace {

struct BootPlan {
    uint32_t startWithPath;     // 0: length 0 and no block
    uint32_t loadGame;
    uint32_t firstLookMs;       // without a game: when the waiting thread is looked at first,
    uint32_t stopAfterMs;       // and when the plug-in is stopped
    uint32_t watchedSiteOffset; // from the game's base
    char pluginPath[64];
};

constexpr const char* PlanPath = "disc0:/PSP_GAME/USRDIR/BOOT.BIN";
constexpr const char* GamePath = "disc0:/PSP_GAME/USRDIR/GAME.PRX";
constexpr int MonitorPriority = 0x10;  // above the game's start thread, below the plug-in's wait
constexpr uint32_t MonitorStepMicroseconds = 100;
constexpr uint32_t MonitorMicroseconds = 250'000;
constexpr int ThreadKind = 1;

// The part of the firmware's module information record the boot module reads.
struct ModuleInfo {
    uint32_t size;
    uint8_t segmentCount;
    uint8_t reserved[3];
    uint32_t segmentAddress[4];
    uint32_t segmentSize[4];
    uint8_t rest[96 - 40];
};

struct ThreadStatus {
    uint32_t size;
    char name[32];
    uint32_t attributes;
    uint32_t status;
    uint8_t rest[0x68 - 44];
};

BootPlan plan;
uint32_t loadedAt;
uint32_t watched;

bool readPlan() {
    const int fd = sceIoOpen(PlanPath, 1, 0);
    if (fd < 0) return false;
    const int bytes = sceIoRead(fd, &plan, sizeof plan);
    sceIoClose(fd);
    plan.pluginPath[sizeof plan.pluginPath - 1] = 0;
    return bytes == int(sizeof plan);
}

ModuleInfo query(int module) {
    ModuleInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = sizeof info;
    sceKernelQueryModuleInfo(module, &info);
    return info;
}

// The status of the thread named `name`, 0 when there is none.
uint32_t threadStatus(const char* name) {
    int ids[64];
    int count = 0;
    if (sceKernelGetThreadmanIdList(ThreadKind, ids, 64, &count) < 0) return 0;
    for (int i = 0; i < count && i < 64; ++i) {
        ThreadStatus status;
        std::memset(&status, 0, sizeof status);
        status.size = sizeof status;
        if (sceKernelReferThreadStatus(ids[i], &status) >= 0 && std::strcmp(status.name, name) == 0) return status.status;
    }
    return 0;
}

void reportThread(const char* moment) {
    const TraceField fields[] = {textField("moment", moment), numberField("waitThread", int32_t(threadStatus("waitThread"))),
                                 numberField("readThread", int32_t(threadStatus("readThread")))};
    trace("threads", fields, 3);
}

int watchSite(uint32_t, void*) {
    const uint32_t linked = *reinterpret_cast<volatile const uint32_t*>(uintptr_t(watched));
    for (uint32_t waited = 0; waited < MonitorMicroseconds; waited += MonitorStepMicroseconds) {
        sceKernelDelayThread(MonitorStepMicroseconds);
        if (*reinterpret_cast<volatile const uint32_t*>(uintptr_t(watched)) != linked) {
            const TraceField fields[] = {numberField("microseconds", int32_t(sceKernelGetSystemTimeLow() - loadedAt))};
            trace("patched after load", fields, 1);
            return 0;
        }
    }
    trace("not patched");
    return 0;
}

void bootGame() {
    const int game = sceKernelLoadModule(GamePath, 0, nullptr);
    loadedAt = sceKernelGetSystemTimeLow();
    const ModuleInfo info = query(game);
    watched = info.segmentAddress[0] + plan.watchedSiteOffset;
    const TraceField fields[] = {numberField("uid", game), numberField("base", int32_t(info.segmentAddress[0]))};
    trace("game loaded", fields, 2);
    const int monitor = sceKernelCreateThread("bootMonitor", watchSite, MonitorPriority, 0x1000, 0, nullptr);
    sceKernelStartThread(monitor, 0, nullptr);
    int status = 0;
    sceKernelStartModule(game, 0, nullptr, &status, nullptr);
}

void stopWithoutGame(int plugin) {
    sceKernelDelayThread(plan.firstLookMs * 1000);
    reportThread("first look");
    sceKernelDelayThread((plan.stopAfterMs - plan.firstLookMs) * 1000);
    reportThread("before stop");
    const uint32_t stopping = sceKernelGetSystemTimeLow();
    int status = 0;
    const int stopped = sceKernelStopModule(plugin, 0, nullptr, &status, nullptr);
    const TraceField fields[] = {numberField("result", stopped),
                                 numberField("microseconds", int32_t(sceKernelGetSystemTimeLow() - stopping))};
    trace("plugin stopped", fields, 2);
    reportThread("after stop");
    trace("end");
}

}  // namespace

extern "C" int bootMain(uint32_t, void*) {
    if (!readPlan()) {
        trace("stopped");
        sceKernelExitGame();
        return 0;
    }
    const int plugin = sceKernelLoadModule(plan.pluginPath, 0, nullptr);
    int status = 0;
    const uint32_t length = plan.startWithPath != 0 ? uint32_t(std::strlen(plan.pluginPath) + 1) : 0;
    const int started = sceKernelStartModule(plugin, length, length != 0 ? plan.pluginPath : nullptr, &status, nullptr);
    const ModuleInfo info = query(plugin);
    const TraceField fields[] = {numberField("uid", plugin), numberField("result", started),
                                 numberField("base", int32_t(info.segmentAddress[0])),
                                 numberField("size", int32_t(info.segmentSize[0]))};
    trace("plugin started", fields, 4);
    if (plan.loadGame != 0)
        bootGame();
    else
        stopWithoutGame(plugin);
    sceKernelExitGame();
    return 0;
}
