// The ten places in the game's code that the patcher rewrites: for each, the patch kind, the
// handler its entry runs, one address column per game, and the save slot where the patcher
// keeps the target of the instruction it replaces. The one place that says which handler
// serves a site; the row's layout is the boundary's (sys/hook_site.h).
#pragma once

#include <cstdint>

#include "core/game_context.h"
#include "sys/hook_site.h"
#include "sys/shared_word.h"

namespace parlando {

// Patch flag bits.
inline constexpr uint32_t PatchCall = 0x1;                   // JAL to the hook entry
inline constexpr uint32_t PatchJump = 0x2;                   // J to the hook entry, when PatchCall is clear
inline constexpr uint32_t PatchNopDelaySlot = 0x400;         // also 0 into the word after the site
inline constexpr uint32_t PatchSaveJumpTarget = 0x800;       // keep the replaced J/JAL's target
inline constexpr uint32_t PatchSaveBranchTarget = 0x1000;    // keep the replaced branch's target
inline constexpr uint32_t PatchWriteWord = 0x20000000;       // store the site's word itself
inline constexpr uint32_t PatchCopyWords = 0x40000000;       // copy (flags & 0xFFFF) words from the word's address
inline constexpr uint32_t PatchCopyCountMask = 0xFFFF;

enum HookSiteIndex : int {
    SiteVoiceCode,
    SiteTextSound,
    SiteDialogSwitch,
    SiteScriptCommand,
    SiteTextCharacter,
    SiteController,
    SiteTickCounter,
    SiteDialogClose,
    SiteOriginalVoice,
    SiteFrame,
};

// Save slots, written by the patcher before their site.
extern SharedWord<uint32_t> dialogSwitchSoundRoutine;   // site 2: the game's switch sound routine
extern SharedWord<uint32_t> textCharacterBranchTarget;  // site 4: where the replaced branch went
extern SharedWord<uint32_t> frameRoutine;               // site 9: the routine the game calls each frame

// The site's address as linked for `game`; 0 when that game has no such site.
uint32_t linkedSiteAddress(const HookSite& site, Game game);

}  // namespace parlando
