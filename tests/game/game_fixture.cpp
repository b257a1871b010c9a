#include "game_fixture.h"

#include <cstring>

#include "core/game_context.h"
#include "core/settings.h"
#include "firmware/guest_memory.h"
#include "firmware/stand_in.h"
#include "game/dialog_state.h"
#include "game/hook_table.h"
#include "game/patcher.h"
#include "game/supported_games.h"
#include "game/voice_request.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack.h"

namespace gametest {

using namespace parlando;

void resetPluginState() {
    for (SharedWord<uint32_t>* field :
         {&dialogState.dialogKind, &dialogState.voiceActive, &dialogState.textActive, &dialogState.autoAdvanceArmed,
          &dialogState.charCount, &dialogState.textStartTick, &dialogState.textDeadline, &dialogState.voiceStartTick,
          &dialogState.voiceDeadline, &tickCounterOffset, &tickCounterAddress, &dialogSwitchSoundRoutine,
          &textCharacterBranchTarget, &frameRoutine})
        field->set(0);
    std::memset(&voiceTemplate, 0, sizeof voiceTemplate);
    voicePack.loadedEntryCount = 0;
    reportPage();
}

// Members are built in declaration order, so module and interpreter exist before paths takes them.
GameFixture::GameFixture(game::Title title, uint32_t base)
    : module(game::layOutGameModule(title, base)), paths(module, interpreter) {
    standin::resetFirmware();
    resetPluginState();
    game::loadGame(module);
    const SupportedGame& supported = supportedGames[title == game::Title::Zero ? 0 : 1];
    gameContext.game = supported.game;
    gameContext.GameBase = base;
    // The extra byte copies the terminating null, which clipFolderLength leaves out.
    std::memcpy(gameContext.clipFolder, supported.clipFolder, supported.clipFolderLength + 1);
    gameContext.clipFolderLength = supported.clipFolderLength;
    std::memcpy(gameContext.format, "wav", 4);
    gameContext.formatInit = initWavDecoder;
    readSettings(&settings, "ms0:/PSP/parlando/parlando.ini");
    voicePack.loadedEntryCount = 1;
    paths.onSound = [this](uint32_t sound, uint32_t volume) { sounds.push_back({sound, volume}); };
    paths.onOwnVoice = [this](uint32_t number) { ownVoices.push_back(number); };
    paths.heldButtons = [this] { return held; };
}

GameFixture::~GameFixture() {
    // The globals outlive the fixture, so they are put back here for whatever runs next.
    resetPluginState();
    gameContext = GameContext{};
    standin::resetFirmware();
}

// A pack count of 0 selects loose clips.
void GameFixture::useLooseClips() { voicePack.loadedEntryCount = 0; }

void GameFixture::patch() { installPatches(); }

void GameFixture::passTicks(uint32_t ticks) {
    for (uint32_t i = 0; i < ticks; ++i) paths.countTick();
}

uint32_t GameFixture::writeText(const char* text) {
    // The terminator is copied too; typeText stops at it.
    std::memcpy(standin::guestBytes(module.textBuffer, game::TextBufferSize), text, std::strlen(text) + 1);
    return module.textBuffer;
}

}  // namespace gametest
