// The ten places in the game's code that the patcher rewrites, one address column per game,
// and the save slots where it keeps the targets of the instructions it replaces.
#pragma once

#include <cstdint>

#include "core/game_context.h"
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

inline constexpr int HookSiteCount = 10;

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

struct HookSite {
    uint32_t flags;
    // The stored word for PatchWriteWord, the source address for PatchCopyWords. A J or JAL
    // targets the site's hook entry instead (sys::hookEntryAddress).
    uint32_t word;
    SharedWord<uint32_t>* saveSlot;  // null: the site keeps nothing
    uint32_t linkedAddress[2];       // for zero and ao, as linked at LinkBase; 0: no such site
};

extern const HookSite hookTable[HookSiteCount];

// Save slots, written by the patcher before their site.
extern SharedWord<uint32_t> dialogSwitchSoundRoutine;   // site 2: the game's switch sound routine
extern SharedWord<uint32_t> textCharacterBranchTarget;  // site 4: where the replaced branch went
extern SharedWord<uint32_t> frameRoutine;               // site 9: the routine the game calls each frame

// The site's address as linked for `game`; 0 when that game has no such site.
uint32_t linkedSiteAddress(const HookSite& site, Game game);

}  // namespace parlando
