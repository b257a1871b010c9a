// ModuleMgrForUser: sceKernelQueryModuleInfo, sceKernelGetModuleIdByAddress,
// sceKernelGetModuleIdList; and the loader's start of a plug-in module.
//
// Behaviour kept from the handheld: the record is 96 bytes; the segment fields are always
// written, attribute, version and name only when the caller set size to 96. An unknown module
// gives 0x8002012E. A module is found by any address inside its memory, from its first byte up to
// but not including its end; an address outside every module gives 0x8002012E too. The id list
// holds the modules in the order they were loaded: as many as the buffer's whole words take,
// while the count is of every loaded module; a buffer or count outside memory gives
// 0x800200D3.
#include "firmware/modules.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "firmware/faults.h"

namespace standin {
namespace {

constexpr int ErrorUnknownModule = int(0x8002012E);
constexpr int ErrorIllegalAddress = int(0x800200D3);

struct Module {
    int32_t uid;
    uint32_t address;
    uint32_t size;
    std::string name;
    uint16_t attribute;
};

struct ModuleState {
    std::mutex lock;
    std::vector<Module> modules;  // in load order
};

ModuleState& moduleTable() {
    static ModuleState state;
    return state;
}

const Module* findModule(int32_t uid) {
    for (const Module& module : moduleTable().modules)
        if (module.uid == uid) return &module;
    return nullptr;
}

}  // namespace

void registerModule(int32_t uid, uint32_t firstSegmentAddress, uint32_t firstSegmentSize, const std::string& name,
                    uint16_t attribute) {
    std::lock_guard guard(moduleTable().lock);
    std::erase_if(moduleTable().modules, [uid](const Module& module) { return module.uid == uid; });
    moduleTable().modules.push_back(Module{uid, firstSegmentAddress, firstSegmentSize, name, attribute});
}

void resetModules() {
    std::lock_guard guard(moduleTable().lock);
    moduleTable().modules.clear();
}

int startPluginModule(SceKernelThreadEntry moduleStart, PluginStart form, int32_t gameModule,
                      const std::string& ownPath) {
    switch (form) {
        case PluginStart::GameUid: return moduleStart(sizeof gameModule, &gameModule);
        case PluginStart::Nothing: return moduleStart(0, nullptr);
        case PluginStart::OwnPath: {
            std::vector<char> block(ownPath.begin(), ownPath.end());
            block.push_back(0);
            return moduleStart(SceSize(block.size()), block.data());
        }
    }
    return 0;
}

}  // namespace standin

using namespace standin;

extern "C" int sceKernelQueryModuleInfo(SceUID moduleId, SceKernelModuleInfo* info) {
    std::lock_guard guard(moduleTable().lock);
    if (shouldFail(FaultCall::QueryModule)) return ErrorUnknownModule;
    const Module* found = findModule(moduleId);
    if (found == nullptr) return ErrorUnknownModule;
    const bool full = info->size == sizeof(SceKernelModuleInfo);
    info->segmentCount = 1;
    std::memset(info->segmentAddress, 0, sizeof info->segmentAddress);
    std::memset(info->segmentSize, 0, sizeof info->segmentSize);
    info->segmentAddress[0] = found->address;
    info->segmentSize[0] = found->size;
    info->entryAddress = found->address;
    info->textAddress = found->address;
    info->textSize = found->size;
    if (full) {
        info->attribute = found->attribute;
        info->version[0] = 1;
        info->version[1] = 0;
        std::memset(info->name, 0, sizeof info->name);
        std::memcpy(info->name, found->name.data(), std::min(found->name.size(), sizeof info->name - 1));
    }
    return 0;
}

extern "C" SceUID sceKernelGetModuleIdByAddress(const void* address) {
    std::lock_guard guard(moduleTable().lock);
    const auto guest = uint32_t(reinterpret_cast<uintptr_t>(address));
    for (const Module& module : moduleTable().modules)
        if (guest - module.address < module.size) return module.uid;
    return ErrorUnknownModule;
}

extern "C" int sceKernelGetModuleIdList(SceUID* ids, SceSize bufferBytes, int* idCount) {
    std::lock_guard guard(moduleTable().lock);
    if (ids == nullptr || idCount == nullptr) return ErrorIllegalAddress;
    const std::vector<Module>& modules = moduleTable().modules;
    const size_t fitting = std::min<size_t>(bufferBytes / sizeof(SceUID), modules.size());
    for (size_t i = 0; i < fitting; ++i) ids[i] = modules[i].uid;
    *idCount = int(modules.size());
    return 0;
}
