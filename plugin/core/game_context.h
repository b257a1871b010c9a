// What start-up learned about the running game; fixed for the module's life.
#pragma once

#include <cstdint>

#include "playback/clip_decoder.h"

namespace parlando {

enum class Game : uint32_t { None = 0, Zero = 1, Ao = 2 };

// Where the pack, the clip folders and the settings file lie: the memory stick, or the PSP Go's
// internal storage when the module was started from there.
enum class Storage : uint32_t { MemoryStick = 0, Internal = 1 };

struct GameContext {
    Game game;
    Storage storage;
    char clipFolder[32];  // "ms0:/PSP/parlando/<game>/", on "ef0:" from internal storage
    uint32_t clipFolderLength;
    char format[4];  // chosen decoder table row's name; all zero while none
    DecoderInit formatInit;
    uint32_t GameBase;  // load address of the game's main module
};

extern GameContext gameContext;

// Puts a path given on "ms0:" onto the storage the module was started from.
void placeOnStorage(char* path);

}  // namespace parlando
