// Handheld: the hook sites' entries are the assembly routines of hook_entries.S. They reach the
// portable handlers and site 2's saved routine through one table, so the assembly names no C++
// symbol and the compiler checks every handler's type here.
#include "sys/hook_entries.h"

#include <cstddef>
#include <cstdint>

#include "game/hook_registers.h"
#include "game/hook_table.h"
#include "game/hooks.h"

namespace parlando {

struct EntryTargets {
    HookHandler handler[HookSiteCount];  // by site; site 2: the part before the saved routine
    HookHandler dialogSwitchAfter;       // site 2: the part after it
    const SharedWord<uint32_t>* dialogSwitchRoutine;
};

// The offsets hook_entries.S uses.
static_assert(sizeof(HookHandler) == 4 && sizeof(void*) == 4);
static_assert(offsetof(EntryTargets, dialogSwitchAfter) == 40);
static_assert(offsetof(EntryTargets, dialogSwitchRoutine) == 44);
static_assert(sizeof(HookRegisters) == 132);
static_assert(sizeof(SharedWord<uint32_t>) == 4);

}  // namespace parlando

extern "C" {

extern const parlando::EntryTargets parlandoEntryTargets;
const parlando::EntryTargets parlandoEntryTargets = {
    {parlando::voiceCodeHook, parlando::textSoundHook, parlando::dialogSwitchHookBefore,
     parlando::scriptCommandHook, parlando::textCharacterHook, parlando::controllerHook,
     parlando::tickCounterHook, parlando::dialogCloseHook, nullptr, parlando::frameHook},
    parlando::dialogSwitchHookAfter,
    &parlando::dialogSwitchSoundRoutine,
};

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
