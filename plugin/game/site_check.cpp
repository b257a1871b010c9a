/*
 * Decodes the MIPS instruction at each hook site of a game and compares its kind with what the
 * site's patch flags call for. It only reads the module, and the first site that is out of range
 * or of the wrong kind ends the check with false.
 */
#include "game/site_check.h"

#include "game/hook_table.h"
#include "game/supported_games.h"
#include "sys/guest_memory.h"

namespace parlando {
namespace {

constexpr uint32_t OpSpecial = 0, OpRegImm = 1, OpJ = 2, OpJal = 3, OpCop1 = 0x11;
constexpr uint32_t FunctJr = 8, FunctJalr = 9;
constexpr uint32_t Cop1Branch = 8;  // rs field of bc1f / bc1t

uint32_t opcode(uint32_t word) { return word >> 26; }

bool isJump(uint32_t word) { return opcode(word) == OpJ || opcode(word) == OpJal; }

// beq, bne, blez, bgtz and their likely forms; bltz, bgez and their linking and likely forms;
// bc1f and bc1t.
bool isConditionalBranch(uint32_t word) {
    const uint32_t op = opcode(word);
    if ((op >= 4 && op <= 7) || (op >= 20 && op <= 23)) return true;
    const uint32_t rt = (word >> 16) & 0x1F;
    // Values 0-3 and 16-19 of this field are the branches; the mask rejects the trap instructions
    // from 8 up, which share the opcode.
    if (op == OpRegImm) return (rt & 0xC) == 0;
    return op == OpCop1 && ((word >> 21) & 0x1F) == Cop1Branch;
}

bool transfersControl(uint32_t word) {
    const uint32_t funct = word & 0x3F;
    return isJump(word) || isConditionalBranch(word) ||
           (opcode(word) == OpSpecial && (funct == FunctJr || funct == FunctJalr));
}

bool holdsExpectedKind(uint32_t flags, uint32_t word) {
    // Tested first, as in patchSite, because a copy count may set the low flag bits.
    if ((flags & (PatchCopyWords | PatchWriteWord)) != 0) return true;
    if ((flags & (PatchCall | PatchJump)) == 0) return true;
    if ((flags & PatchSaveJumpTarget) != 0) return isJump(word);
    if ((flags & PatchSaveBranchTarget) != 0) return isConditionalBranch(word);
    return !transfersControl(word);
}

}  // namespace

bool sitesMatchPatchKinds(Game game, uint32_t gameBase, uint32_t moduleEnd) {
    if (findSupportedGame(game) == nullptr) return false;
    for (const HookSite& site : hookTable) {
        const uint32_t linked = linkedSiteAddress(site, game);
        if (linked == 0) continue;
        const uint32_t offset = linked - LinkBase;
        // Checking the offset against the size first keeps the subtraction from wrapping. In a
        // module of 0x100 bytes, offset 0xF8 leaves the 8 bytes needed, while 0xFC leaves 4 and is
        // refused before the word is loaded.
        if (offset > moduleEnd - gameBase || moduleEnd - gameBase - offset < 8) return false;
        if (!holdsExpectedKind(site.flags, sys::loadWord(gameBase + offset))) return false;
    }
    return true;
}

}  // namespace parlando
