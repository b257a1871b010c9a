// Handheld: the hook sites' entries are the assembly routines of hook_entries.S. They reach the
// portable handlers and the saved routines through the hook table, at the offsets checked here,
// so the assembly names no C++ symbol.
#include "sys/hook_entries.h"

#include <cstddef>
#include <cstdint>

#include "sys/hook_registers.h"
#include "sys/hook_site.h"

namespace parlando {

// The layout hook_entries.S uses.
static_assert(sizeof(HookHandler) == 4 && sizeof(void*) == 4);
static_assert(sizeof(HookSite) == 28);
static_assert(offsetof(HookSite, handler) == 0);
static_assert(offsetof(HookSite, after) == 4);
static_assert(offsetof(HookSite, saveSlot) == 8);
static_assert(sizeof(HookRegisters) == 132);
static_assert(sizeof(SharedWord<uint32_t>) == 4);

}  // namespace parlando

extern "C" {

extern const parlando::HookSite* const parlandoHookTable;
const parlando::HookSite* const parlandoHookTable = parlando::hookTable;

void parlandoHookEntry0();
void parlandoHookEntry1();
void parlandoHookEntry2();
void parlandoHookEntry3();
void parlandoHookEntry4();
void parlandoHookEntry5();
void parlandoHookEntry6();
void parlandoHookEntry7();
void parlandoHookEntry9();

}  // extern "C"

namespace parlando::sys {
namespace {

using Entry = void (*)();

// Site 8 is a written word, never a jump.
const Entry entries[HookSiteCount] = {
    parlandoHookEntry0, parlandoHookEntry1, parlandoHookEntry2, parlandoHookEntry3, parlandoHookEntry4,
    parlandoHookEntry5, parlandoHookEntry6, parlandoHookEntry7, nullptr,            parlandoHookEntry9,
};

}  // namespace

GuestAddress hookEntryAddress(int site) {
    if (site < 0 || site >= HookSiteCount || entries[site] == nullptr) return 0;
    return GuestAddress(reinterpret_cast<uintptr_t>(entries[site]));
}

}  // namespace parlando::sys
