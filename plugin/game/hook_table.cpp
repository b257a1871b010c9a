#include "game/hook_table.h"

#include "game/hooks.h"

namespace parlando {

SharedWord<uint32_t> dialogSwitchSoundRoutine;
SharedWord<uint32_t> textCharacterBranchTarget;
// frameHook continues at this address on each call, so it must be filled before the site goes
// live.
SharedWord<uint32_t> frameRoutine;

// Site 2's entry calls the game's switch sound routine between the handler's two parts. Site 8
// is the instruction that plays `ao`'s own voice; it becomes a no-op only with
// DisableOriginalVoice, which the patcher decides.
const HookSite hookTable[HookSiteCount] = {
    {voiceCodeHook, nullptr, nullptr, PatchCall, 0, {0x088F4C54, 0x088FC7DC}},
    {textSoundHook, nullptr, nullptr, PatchCall, 0, {0x088F652C, 0x088FDA4C}},
    {dialogSwitchHookBefore, dialogSwitchHookAfter, &dialogSwitchSoundRoutine, PatchCall | PatchSaveJumpTarget, 0,
     {0x088F6408, 0x088FD868}},
    {scriptCommandHook, nullptr, nullptr, PatchCall | PatchNopDelaySlot, 0, {0x0880A010, 0x0880A09C}},
    {textCharacterHook, nullptr, &textCharacterBranchTarget, PatchCall | PatchNopDelaySlot | PatchSaveBranchTarget, 0,
     {0x088F4B3C, 0x088FC300}},
    {controllerHook, nullptr, nullptr, PatchCall, 0, {0x089DD550, 0x08A02C68}},
    {tickCounterHook, nullptr, nullptr, PatchCall, 0, {0x0883DAE0, 0x0883F14C}},
    {dialogCloseHook, nullptr, nullptr, PatchCall, 0, {0x088F4FB4, 0x088FC640}},
    {nullptr, nullptr, nullptr, PatchWriteWord, 0, {0, 0x088FC3E8}},
    {frameHook, nullptr, &frameRoutine, PatchCall | PatchSaveJumpTarget, 0, {0x08A1D58C, 0x08A42CB0}},
};

// An unknown game gives 0 just like a site the game lacks, as site 8 does for Game::Zero.
uint32_t linkedSiteAddress(const HookSite& site, Game game) {
    switch (game) {
        case Game::Zero: return site.linkedAddress[0];
        case Game::Ao: return site.linkedAddress[1];
        default: return 0;
    }
}

}  // namespace parlando
