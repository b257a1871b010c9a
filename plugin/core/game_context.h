// What start-up learned about the running game; fixed for the module's life.
#pragma once

#include <cstdint>

#include "playback/clip_decoder.h"

namespace parlando {

enum class Game : uint32_t { None = 0, Zero = 1, Ao = 2 };

struct GameContext {
    Game game;
    char clipFolder[32];  // "ms0:/PSP/parlando/<game>/"
    uint32_t clipFolderLength;
    char format[4];  // chosen decoder table row's name; all zero while none
    DecoderInit formatInit;
    uint32_t GameBase;  // load address of the game's main module
};

extern GameContext gameContext;

}  // namespace parlando
