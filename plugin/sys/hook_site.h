// One row of the hook table: how the patcher rewrites a place in the game's code, and what that
// place's entry then runs. The game layer fills the table (game/hook_table.cpp); the entries of
// both targets read its handler columns, the handheld's assembly at fixed offsets, so the
// layout is the boundary's.
#pragma once

#include <cstdint>

#include "sys/hook_registers.h"
#include "sys/shared_word.h"

namespace parlando {

inline constexpr int HookSiteCount = 10;

struct HookSite {
    HookHandler handler;  // null: the site has no entry (its patch is a stored word)
    HookHandler after;    // not null: the entry calls the saved routine, then this
    // Where the patcher keeps the target of the instruction it replaces: the saved routine the
    // entry calls between the two parts, or a word the handler reads. Null: the site keeps nothing.
    SharedWord<uint32_t>* saveSlot;
    uint32_t flags;  // the patch kind (game/hook_table.h)
    // The stored word for a word patch, the source address for a copy. A J or JAL targets the
    // site's hook entry instead (sys::hookEntryAddress).
    uint32_t word;
    uint32_t linkedAddress[2];  // one per supported game, as linked; 0: that game has no such site
};

extern const HookSite hookTable[HookSiteCount];

}  // namespace parlando
