// What the plug-in relies on of the two supported games.
#pragma once

#include <cstdint>

#include "core/game_context.h"

namespace parlando {

struct SupportedGame {
    Game game;
    const char* discId;  // first 10 bytes of "disc0:/UMD_DATA.BIN"
    const char* packPath;
    const char* clipFolder;
    uint32_t clipFolderLength;
    uint32_t tickCounterOffset;  // inside the structure the game holds at the tick counter site
};

inline constexpr int SupportedGameCount = 2;
inline constexpr SupportedGame supportedGames[SupportedGameCount] = {
    {Game::Zero, "NPJH-50311", "ms0:/PSP/parlando/zero/voice.pak", "ms0:/PSP/parlando/zero/", 23, 12504},
    {Game::Ao, "NPJH-50473", "ms0:/PSP/parlando/ao/voice.pak", "ms0:/PSP/parlando/ao/", 21, 12600},
};

inline constexpr uint32_t MaxPackPathLength = 32;

constexpr bool packPathsFit() {
    for (const SupportedGame& entry : supportedGames) {
        uint32_t length = 0;
        while (entry.packPath[length] != '\0') ++length;
        if (length > MaxPackPathLength) return false;
    }
    return true;
}
// Start-up copies a pack path into a buffer of this size to move it onto the storage it runs from.
static_assert(packPathsFit());

inline constexpr const char* DiscIdPath = "disc0:/UMD_DATA.BIN";
inline constexpr uint32_t DiscIdLength = 10;

// Main modules are linked here; patch sites are given as linked.
inline constexpr uint32_t LinkBase = 0x08804000;

// Script commands that open a message: the first three may advance automatically.
inline constexpr uint32_t CommandMessageAuto[3] = {0x55, 0x5C, 0x5D};
inline constexpr uint32_t CommandMessageManual[2] = {0x5E, 0x5F};
inline constexpr uint8_t PageEndByte = 2;  // ends a page and waits for the confirm button

// Controller button bits in the game's button word.
inline constexpr uint32_t ButtonUp = 0x0010;
inline constexpr uint32_t ButtonRight = 0x0020;
inline constexpr uint32_t ButtonDown = 0x0040;
inline constexpr uint32_t ButtonTriangle = 0x1000;
inline constexpr uint32_t ButtonCircle = 0x2000;
inline constexpr uint32_t ButtonSquare = 0x8000;

// Display: two buffers of 16-bit 5551 pixels, 512 pixels a row.
inline constexpr uint32_t FrameBufferAddresses[2] = {0x44000000, 0x44044000};
inline constexpr uint32_t FrameBufferStridePixels = 512;

inline const SupportedGame* findSupportedGame(Game game) {
    for (const SupportedGame& entry : supportedGames)
        if (entry.game == game) return &entry;
    return nullptr;
}

}  // namespace parlando
