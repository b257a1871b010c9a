// The game's main module in guest memory: the code around each hook site as the game holds
// it, the game's data, and the routines the stand-in runs natively.
#pragma once

#include <cstdint>

#include "game/game_titles.h"

namespace game {

inline constexpr int32_t GameModuleUid = 0x4A1;
inline constexpr int32_t PluginModuleUid = 0x4B3;

// Sound ids the game passes to its sound routine in a0 (its volume goes in t0).
inline constexpr uint32_t SoundText = 1;
inline constexpr uint32_t SoundSwitch = 2;

struct GameModule {
    Title title;
    uint32_t base;                 // load address
    uint32_t site[SiteCount];      // loaded address of each site; 0: none
    uint32_t routine[SiteCount];   // the game routine that holds the site; 0: none
    uint32_t playSound, readController, playOwnVoice, presentFrame;  // native routines
    uint32_t commandTable, gameStructure, tickCounter, messageSlots, textBuffer, stackTop;

    uint32_t loaded(uint32_t linked) const { return base + (linked - LinkAddress); }
};

// Lays the module out for a load address: nothing is written.
GameModule layOutGameModule(Title title, uint32_t base);
// Writes the module's code and data into guest memory.
void writeGameModule(const GameModule& module);
// What loading the game does on the handheld, and loading the plug-in next to it: the game's
// block of user memory at its base, its entry in the module table, its code and data, and the
// block and module entry of the plug-in's code (its hook entries). False when the base does
// not fit.
bool loadGame(const GameModule& module);

}  // namespace game
