#include "core/game_module_search.h"

#include "core/game_context.h"
#include "game/site_check.h"
#include "sys/own_module.h"

namespace parlando {
namespace {

// Far more than a game boots with: the firmware's modules, the plug-ins and the game's.
constexpr int MaxListedModules = 128;

SceUID moduleIds[MaxListedModules];

// The end of the run of segments that starts at the first, all in user memory; 0 when the
// module's memory is not the kind a game's main module has.
uint32_t userCodeEnd(const SceKernelModuleInfo& info) {
    if ((info.attribute & sys::ModuleAttributeKernel) != 0 || info.segmentCount == 0) return 0;
    const uint32_t start = info.segmentAddress[0];
    uint32_t end = start + info.segmentSize[0];
    for (uint32_t i = 1; i < info.segmentCount && i < 4 && info.segmentAddress[i] == end; ++i) end += info.segmentSize[i];
    if (start < sys::UserMemoryStart || end > sys::UserMemoryEnd || end <= start) return 0;
    return end;
}

SceUID ownModule() {
    return sceKernelGetModuleIdByAddress(reinterpret_cast<const void*>(uintptr_t(sys::ownModuleAddress())));
}

}  // namespace

bool takeGameModule(SceUID moduleId) {
    if (moduleId < 0 || moduleId == ownModule()) return false;
    SceKernelModuleInfo info{};
    info.size = sizeof info;
    if (sceKernelQueryModuleInfo(moduleId, &info) != 0) return false;
    const uint32_t end = userCodeEnd(info);
    if (end == 0 || !sitesMatchPatchKinds(gameContext.game, info.segmentAddress[0], end)) return false;
    gameContext.GameBase = info.segmentAddress[0];
    return true;
}

bool findGameModule() {
    int count = 0;
    if (sceKernelGetModuleIdList(moduleIds, sizeof moduleIds, &count) < 0) return false;
    if (count > MaxListedModules) count = MaxListedModules;
    for (int i = 0; i < count; ++i)
        if (takeGameModule(moduleIds[i])) return true;
    return false;
}

}  // namespace parlando
