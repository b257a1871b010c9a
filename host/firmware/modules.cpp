// ModuleMgrForUser: sceKernelQueryModuleInfo, sceKernelGetModuleIdByAddress.
//
// Behaviour kept from the handheld: the record is 96 bytes; the segment fields are always
// written, attribute, version and name only when the caller set size to 96. An unknown module
// gives 0x8002012E. A module is found by any address inside its memory, from its first byte up to
// but not including its end; an address outside every module gives 0x8002012E too.
#include "firmware/modules.h"

#include <cstring>
#include <map>
#include <mutex>

#include "firmware/faults.h"
#include "sys/firmware.h"

namespace standin {
namespace {

constexpr int ErrorUnknownModule = int(0x8002012E);

struct Module {
    uint32_t address;
    uint32_t size;
};

struct ModuleState {
    std::mutex lock;
    std::map<int32_t, Module> modules;
};

ModuleState& moduleTable() {
    static ModuleState state;
    return state;
}

}  // namespace

void registerModule(int32_t uid, uint32_t firstSegmentAddress, uint32_t firstSegmentSize) {
    std::lock_guard guard(moduleTable().lock);
    moduleTable().modules[uid] = Module{firstSegmentAddress, firstSegmentSize};
}

void resetModules() {
    std::lock_guard guard(moduleTable().lock);
    moduleTable().modules.clear();
}

}  // namespace standin

using namespace standin;

extern "C" int sceKernelQueryModuleInfo(SceUID moduleId, SceKernelModuleInfo* info) {
    std::lock_guard guard(moduleTable().lock);
    if (shouldFail(FaultCall::QueryModule)) return ErrorUnknownModule;
    auto found = moduleTable().modules.find(moduleId);
    if (found == moduleTable().modules.end()) return ErrorUnknownModule;
    const bool full = info->size == sizeof(SceKernelModuleInfo);
    info->segmentCount = 1;
    std::memset(info->segmentAddress, 0, sizeof info->segmentAddress);
    std::memset(info->segmentSize, 0, sizeof info->segmentSize);
    info->segmentAddress[0] = found->second.address;
    info->segmentSize[0] = found->second.size;
    info->entryAddress = found->second.address;
    info->textAddress = found->second.address;
    info->textSize = found->second.size;
    if (full) {
        info->attribute = 0;
        info->version[0] = 1;
        info->version[1] = 0;
        std::strncpy(info->name, "game", sizeof info->name);
    }
    return 0;
}

extern "C" SceUID sceKernelGetModuleIdByAddress(const void* address) {
    std::lock_guard guard(moduleTable().lock);
    const auto guest = uint32_t(reinterpret_cast<uintptr_t>(address));
    for (const auto& [uid, module] : moduleTable().modules)
        if (guest - module.address < module.size) return uid;
    return ErrorUnknownModule;
}
