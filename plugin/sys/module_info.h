// The module's face to the loader: its two entry points (defined by core/module.cpp) and the
// module information record every module of the platform exports, in the loader's layout.
#pragma once

#include "sys/firmware.h"

extern "C" {
int module_start(SceSize argumentLength, void* argumentBlock);
int module_stop(SceSize argumentLength, void* argumentBlock);
}

// The target layer defines the record: gp and the bounds of the export and import tables are
// known only to the handheld's linker.
struct ModuleInfoRecord {
    uint16_t attributes;
    uint8_t version[2];  // minor, major
    char name[28];
    const void* gp;
    const void* exportsTop;
    const void* exportsEnd;
    const void* importsTop;
    const void* importsEnd;
};

inline constexpr uint16_t ModuleAttributes = 0;  // user mode
inline constexpr uint8_t ModuleVersionMinor = 0;
inline constexpr uint8_t ModuleVersionMajor = 1;
inline constexpr char ModuleName[] = "parlando";

constexpr ModuleInfoRecord makeModuleInfo(const void* gp, const void* exportsTop, const void* exportsEnd,
                                          const void* importsTop, const void* importsEnd) {
    ModuleInfoRecord record{ModuleAttributes, {ModuleVersionMinor, ModuleVersionMajor}, {},
                            gp, exportsTop, exportsEnd, importsTop, importsEnd};
    for (unsigned i = 0; i < sizeof ModuleName; ++i) record.name[i] = ModuleName[i];
    return record;
}

extern "C" const ModuleInfoRecord module_info;
