// Handheld: the module information record where the loader looks for it, and the module's one
// export table, the system library with the two entry points and the record. The linker
// script provides gp and the bounds of the export and import tables.
#include <cstdint>

#include "sys/module_info.h"

extern "C" {
extern const char _gp[];
extern const char parlandoExportsTop[], parlandoExportsEnd[], parlandoImportsTop[], parlandoImportsEnd[];
}

extern "C" constinit const ModuleInfoRecord module_info __attribute__((section(".rodata.sceModuleInfo"), aligned(16), used)) =
    makeModuleInfo(_gp, parlandoExportsTop, parlandoExportsEnd, parlandoImportsTop, parlandoImportsEnd);

namespace {

// Names the loader knows the system library's entries by.
constexpr uint32_t ModuleStartNid = 0xD632ACDB;
constexpr uint32_t ModuleStopNid = 0xCEE8593C;
constexpr uint32_t ModuleInfoNid = 0xF01D73A7;

// The entries' names, then their addresses: functions first, variables after.
struct SystemLibraryEntries {
    uint32_t nids[3];
    int (*start)(SceSize, void*);
    int (*stop)(SceSize, void*);
    const ModuleInfoRecord* information;
};

// One record of the export table; its size counts 32-bit words.
struct ExportRecord {
    const char* name;  // null: the system library
    uint16_t version;
    uint16_t attributes;
    uint8_t sizeInWords;
    uint8_t variableCount;
    uint16_t functionCount;
    const SystemLibraryEntries* entries;
};
static_assert(sizeof(ExportRecord) == 16);

constexpr uint16_t SystemLibraryAttributes = 0x8000;

__attribute__((section(".rodata.sceResident"), used)) constinit const SystemLibraryEntries systemLibraryEntries = {
    {ModuleStartNid, ModuleStopNid, ModuleInfoNid},
    module_start,
    module_stop,
    &module_info,
};

__attribute__((section(".lib.ent"), used)) constinit const ExportRecord systemLibrary = {
    nullptr, 0, SystemLibraryAttributes, sizeof(ExportRecord) / 4, 1, 2, &systemLibraryEntries,
};

}  // namespace
