// A freshly booted stand-in holding one of the games, and the plug-in's state as start-up
// leaves it just before the patching: game, base, clip folder, format, settings at their
// defaults, pack mode with a loaded index.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_module.h"
#include "game/game_paths.h"
#include "game/interpreter.h"

namespace gametest {

inline constexpr uint32_t UsualBase = 0x08804000;

struct Sound {
    uint32_t sound;
    uint32_t volume;
};

class GameFixture {
public:
    explicit GameFixture(game::Title title, uint32_t base = UsualBase);
    ~GameFixture();
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

    // Loose clip files instead of the pack (before patch()).
    void useLooseClips();
    // installPatches, as start-up step 10.
    void patch();
    // The game counts `ticks` frames at its tick counter site.
    void passTicks(uint32_t ticks);
    // The text at the start of the game's text buffer; returns its guest address.
    uint32_t writeText(const char* text);

    game::GameModule module;
    game::Interpreter interpreter;
    game::GamePaths paths;
    std::vector<Sound> sounds;
    std::vector<uint32_t> ownVoices;
    uint32_t held = 0;
};

// Every plug-in global the game integration writes, back to its value at load.
void resetPluginState();

}  // namespace gametest
