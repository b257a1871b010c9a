/*
 * Carries start-up from the disc ID to a running plug-in. detectGame must come first, because it
 * fills the game and clip folder that chooseClipFormat works from. startUp then picks a decoder,
 * preferring the pack's tag over the clip folders, loads the settings and brings up patches,
 * playback and overlay in that order. The outcome is kept in gameContext, where a null formatInit
 * means that nothing playable was found; reportStartUp reads it from there, however far start-up
 * came.
 */
#include "core/startup.h"

#include <cstring>

#include "core/game_context.h"
#include "core/settings.h"
#include "game/info_overlay.h"
#include "game/patcher.h"
#include "game/supported_games.h"
#include "playback/decoder_table.h"
#include "playback/playback_engine.h"
#include "playback/voice_pack.h"
#include "sys/firmware.h"
#include "sys/observation.h"

namespace parlando {
namespace {

void chooseFormat(const DecoderTableRow& row) {
    std::memcpy(gameContext.format, row.name, sizeof gameContext.format);
    gameContext.formatInit = row.init;
}

// A matching row without a routine cannot play the pack, so the pack is given up.
void chooseFormatFromPackTag() {
    // The first row whose name equals the tag decides and ends the search. With no match the
    // format stays unset, and chooseClipFormat goes on to the clip folders.
    for (const DecoderTableRow& row : decoderTable) {
        if (std::strncmp(voicePack.formatTag, row.name, sizeof row.name) != 0) continue;
        if (row.init == nullptr)
            closeVoicePack(&voicePack);
        else
            chooseFormat(row);
        return;
    }
}

void chooseFormatFromClipFolders() {
    char* const folderEnd = gameContext.clipFolder + gameContext.clipFolderLength;
    for (const DecoderTableRow& row : decoderTable) {
        if (row.init == nullptr) continue;
        // The row's name is written over the terminator at the folder's end and cut off again
        // after the probe, so clipFolder returns to the bare folder whether or not the probe
        // succeeds. Table order decides when several folders exist.
        std::memcpy(folderEnd, row.name, sizeof row.name);
        const bool present = probeClipFolder(gameContext.clipFolder);
        *folderEnd = 0;
        if (present) {
            chooseFormat(row);
            return;
        }
    }
}

}  // namespace

// A failed open gets no test of its own: its negative code goes to sceIoDclose, whose error then
// makes the result false.
bool probeClipFolder(const char* path) { return sceIoDclose(sceIoDopen(path)) >= 0; }

bool detectGame() {
    // Cleared first, so that each failing return below leaves no game selected.
    gameContext.game = Game::None;
    const SceUID fd = sceIoOpen(DiscIdPath, sys::IoReadOnly, sys::IoModeAll);
    if (fd < 0) return false;
    char discId[DiscIdLength + 1];
    const int bytes = sceIoRead(fd, discId, DiscIdLength);
    sceIoClose(fd);
    // A short read is refused, since the bytes after it in discId would be uninitialised.
    if (bytes < int(DiscIdLength)) return false;
    discId[DiscIdLength] = 0;
    for (const SupportedGame& entry : supportedGames) {
        if (std::strcmp(discId, entry.discId) != 0) continue;
        gameContext.game = entry.game;
        std::memcpy(gameContext.clipFolder, entry.clipFolder, entry.clipFolderLength + 1);
        gameContext.clipFolderLength = entry.clipFolderLength;
        placeOnStorage(gameContext.clipFolder);
        return true;
    }
    return false;
}

bool chooseClipFormat() {
    std::memset(gameContext.format, 0, sizeof gameContext.format);
    gameContext.formatInit = nullptr;
    // No row for the game: nothing was detected, so nothing can be chosen.
    const SupportedGame* game = findSupportedGame(gameContext.game);
    if (game == nullptr) return false;
    char packPath[MaxPackPathLength + 1];
    // placeOnStorage edits the path in place, so it gets a copy and the table's own string stays
    // as it is.
    std::memcpy(packPath, game->packPath, std::strlen(game->packPath) + 1);
    placeOnStorage(packPath);
    if (openVoicePack(&voicePack, packPath)) chooseFormatFromPackTag();
    if (gameContext.formatInit == nullptr) chooseFormatFromClipFolders();
    return gameContext.formatInit != nullptr;
}

void startUp() {
    if (!chooseClipFormat()) return;
    const char* path = settingsPath();
    readSettings(&settings, path);
    // Writing straight back creates a missing file with the defaults and stores clamped values.
    // Both calls precede installPatches because hooks such as controllerHook read the settings.
    writeSettings(&settings, path);
    installPatches();
    if (!startPlayback()) return;
    setUpOverlay();
    showOverlayText(OverlayMessageTicks, BannerText);
}

void reportStartUp() {
    const bool clips = gameContext.formatInit != nullptr;
    sys::observeStartUp({uint32_t(gameContext.game), clips ? gameContext.format : nullptr, gameContext.clipFolder,
                         packMode(voicePack) ? voicePack.loadedEntryCount : 0});
}

}  // namespace parlando
