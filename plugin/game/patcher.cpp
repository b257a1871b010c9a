// The patcher writes what the table says: start-up patches only a module whose sites passed
// the site check (game/site_check.h).
#include "game/patcher.h"

#include "core/game_context.h"
#include "core/settings.h"
#include "game/dialog_state.h"
#include "game/hook_table.h"
#include "game/supported_games.h"
#include "game/voice_request.h"
#include "sys/hook_entries.h"

namespace parlando {
namespace {

constexpr uint32_t OpcodeJal = 0x0C000000;
constexpr uint32_t OpcodeJ = 0x08000000;
constexpr uint32_t TargetField = 0x03FFFFFF;
constexpr uint32_t Nop = 0;

// The CPU fetches instructions through a cache separate from the one stores go to, so each stored
// word is synchronised at once.
void storeInstruction(sys::GuestAddress address, uint32_t word) {
    sys::storeWord(address, word);
    sys::syncInstructionWords(address, 4);
}

// J/JAL targets carry no region bits: user memory lies in the first 256 MiB region.
uint32_t jumpTarget(uint32_t instruction) { return (instruction & TargetField) << 2; }

uint32_t branchTarget(sys::GuestAddress site, uint32_t instruction) {
    // The 16-bit field is a signed count of words from the delay slot: at 0x088F4B3C, 0x0010 leads
    // to 0x088F4B80 and 0xFFFF back to the site itself.
    const auto offset = int32_t(int16_t(uint16_t(instruction & 0xFFFF)));
    return site + 4 + uint32_t(offset) * 4;
}

void patchInstruction(uint32_t flags, uint32_t target, SharedWord<uint32_t>* saveSlot, sys::GuestAddress site) {
    const uint32_t opcode = (flags & PatchCall) != 0 ? OpcodeJal : OpcodeJ;
    // The old word is read, and its target saved, before the store below destroys it; a save flag
    // therefore requires a non-null saveSlot.
    const uint32_t old = sys::loadWord(site);
    if ((flags & PatchSaveJumpTarget) != 0)
        saveSlot->set(jumpTarget(old));
    else if ((flags & PatchSaveBranchTarget) != 0)
        saveSlot->set(branchTarget(site, old));
    storeInstruction(site, opcode | ((target >> 2) & TargetField));
    // The word after the site is now the new jump's delay slot and would run before the hook
    // entry.
    if ((flags & PatchNopDelaySlot) != 0) storeInstruction(site + 4, Nop);
}

}  // namespace

void patchSite(uint32_t flags, uint32_t word, SharedWord<uint32_t>* saveSlot, sys::GuestAddress site) {
    // Copying is tested first because its count shares the low bits with the other flags:
    // 0x40000003 copies three words, although PatchCall and PatchJump both appear set.
    if ((flags & PatchCopyWords) != 0) {
        for (uint32_t i = 0; i < (flags & PatchCopyCountMask); ++i)
            storeInstruction(site + 4 * i, sys::loadWord(word + 4 * i));
    } else if ((flags & PatchWriteWord) != 0) {
        storeInstruction(site, word);
    } else if ((flags & (PatchCall | PatchJump)) != 0) {
        patchInstruction(flags, word, saveSlot, site);
    }
}

bool installPatches() {
    const SupportedGame* game = findSupportedGame(gameContext.game);
    // Stored before site 6 is patched, because tickCounterHook adds this offset to the structure's
    // address.
    if (game != nullptr) tickCounterOffset.set(game->tickCounterOffset);
    for (int i = 0; i < HookSiteCount; ++i) {
        const HookSite& site = hookTable[i];
        const uint32_t linked = linkedSiteAddress(site, gameContext.game);
        if (linked == 0) continue;
        if (i == SiteOriginalVoice && settings.DisableOriginalVoice.get() == 0) continue;
        const bool literal = (site.flags & (PatchCopyWords | PatchWriteWord)) != 0;
        const uint32_t word = literal ? site.word : sys::hookEntryAddress(i);
        // Moves the linked address to where the module was loaded: 0x088F4C54 lies 0xF0C54 bytes
        // past LinkBase, so the site is GameBase + 0xF0C54.
        patchSite(site.flags, word, site.saveSlot, gameContext.GameBase + (linked - LinkBase));
    }
    // Until this has run, a voice code reaching the patched site 0 is ignored, as the template has
    // no init routine yet.
    prepareVoiceTemplate();
    return true;
}

}  // namespace parlando
