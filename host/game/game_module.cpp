// Each hook site sits inside a short routine of its own, shaped like the game's code around
// it: a stack frame that keeps ra (the patched JAL overwrites it), the site's instruction with
// the instruction after it, and what the game does with the result. The word after a JAL'd
// site never depends on the site's own result, since it becomes the JAL's delay slot.
#include "game/game_module.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "firmware/guest_memory.h"
#include "firmware/modules.h"
#include "game/mips_code.h"
#include "sys/desktop/hook_entries.h"
#include "sys/firmware.h"

namespace game {
namespace {

using namespace mips;
using namespace parlando;

constexpr uint32_t BreakWord = 0x0000000D;  // fills the native routines' slots: never run as code
constexpr uint32_t CharacterPathMark = 0x23;
constexpr uint32_t NativeRoutineCount = 4;
constexpr uint32_t NativeRoutineBytes = 16;

struct Routine {
    std::vector<uint32_t> words;
    int siteIndex;  // the site's word within the routine
};

std::vector<uint32_t> framed(int16_t size, std::vector<uint32_t> body) {
    std::vector<uint32_t> words{addiu(Sp, Sp, -size), sw(Ra, size - 4, Sp)};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {lw(Ra, size - 4, Sp), jr(Ra), addiu(Sp, Sp, size)});
    return words;
}

Routine routineFor(int site, const GameModule& module) {
    const auto tickOffset = int32_t(titleFacts(module.title).tickCounterOffset);
    switch (site) {
        case 0:  // the control letter of a "#" sequence: a1 letter, s0 its address, s3 the number
            return {framed(16, {addu(A0, A1, Zero), addu(A2, S3, Zero)}), 2};
        case 1:  // the text sound, at full volume
            return {framed(16, {addiu(T0, Zero, 100), addiu(A0, Zero, SoundText), jal(module.playSound), nop()}), 2};
        case 2:  // the page switch sound
            return {framed(16, {addiu(T0, Zero, 100), jal(module.playSound), addiu(A0, Zero, SoundSwitch)}), 3};
        case 3:  // script dispatch: v1 = code, v0 = the command table; t1 = the command's entry
            return {framed(16, {sll(V1, V1, 3), addu(V1, V1, V0), lw(T1, 0, V1)}), 2};
        case 4:  // one text byte: v0 = 0 for a character; a3 = 1 character, 3 "#", 2 control byte
            return {framed(16, {beq(V0, Zero, 5), addiu(V0, Zero, CharacterPathMark), addiu(A3, Zero, 2),
                                lw(Ra, 12, Sp), jr(Ra), addiu(Sp, Sp, 16),
                                bne(V1, V0, 2), addiu(A3, Zero, 1), addiu(A3, Zero, 3)}),
                    2};
        case 5:  // a controller read into the record on the stack; a2 = the buttons the game acts on
            return {framed(32, {jal(module.readController), addu(A0, Sp, Zero), lw(A0, 4, Sp), lbu(V1, 9, Sp),
                                addu(A2, A0, Zero)}),
                    4};
        case 6:  // once a frame: a0 = the game structure, whose tick counter goes up by one
            return {framed(16, {lw(T1, tickOffset, A0), addiu(T1, T1, 1), sw(T1, tickOffset, A0), addu(A1, Zero, Zero),
                                addu(V0, T1, Zero)}),
                    5};
        case 7:  // closing a message: v0 = the message slots, v1 = the slot's offset; the slot is cleared
            return {framed(16, {addu(V0, V0, V1), addu(T1, Zero, Zero), sw(T1, 0, V0)}), 2};
        case 8:  // `ao` plays its own voice for a voice code: s3 = the number
            return {framed(16, {jal(module.playOwnVoice), addu(A0, S3, Zero)}), 2};
        case 9:  // once a frame: present the frame numbered s1
            return {framed(16, {jal(module.presentFrame), addu(A0, S1, Zero)}), 2};
        default: throw std::logic_error("no such site");
    }
}

void writeWords(uint32_t address, const std::vector<uint32_t>& words) {
    for (uint32_t word : words) {
        standin::guestStoreWord(address, word);
        address += 4;
    }
}

}  // namespace

GameModule layOutGameModule(Title title, uint32_t base) {
    GameModule module{};
    module.title = title;
    module.base = base;
    module.playSound = module.loaded(NativeRoutinesAt);
    module.readController = module.playSound + NativeRoutineBytes;
    module.playOwnVoice = module.playSound + 2 * NativeRoutineBytes;
    module.presentFrame = module.playSound + 3 * NativeRoutineBytes;
    module.commandTable = module.loaded(CommandTableAt);
    module.gameStructure = module.loaded(GameStructureAt);
    module.tickCounter = module.gameStructure + titleFacts(title).tickCounterOffset;
    module.messageSlots = module.loaded(MessageSlotsAt);
    module.textBuffer = module.loaded(TextBufferAt);
    module.stackTop = module.loaded(StackTopAt);
    for (int site = 0; site < SiteCount; ++site) {
        const uint32_t linked = titleFacts(title).site[site];
        if (linked == 0) continue;
        module.site[site] = module.loaded(linked);
        module.routine[site] = module.site[site] - 4 * uint32_t(routineFor(site, module).siteIndex);
    }
    return module;
}

void writeGameModule(const GameModule& module) {
    std::memset(standin::guestBytes(module.base, ModuleSize), 0, ModuleSize);
    for (int site = 0; site < SiteCount; ++site)
        if (module.routine[site] != 0) writeWords(module.routine[site], routineFor(site, module).words);
    for (uint32_t word = 0; word < NativeRoutineCount * NativeRoutineBytes; word += 4)
        standin::guestStoreWord(module.playSound + word, BreakWord);
    for (uint32_t code = 0; code < 256; ++code) standin::guestStoreWord(module.commandTable + 8 * code, 0xC0DE0000 | code);
}

bool loadGame(const GameModule& module) {
    if (standin::guestBytes(module.base, ModuleSize) == nullptr || module.base % 256 != 0) return false;
    auto at = [](uint32_t address) { return reinterpret_cast<void*>(uintptr_t(address)); };
    if (sceKernelAllocPartitionMemory(sys::UserPartition, "game", 2, ModuleSize, at(module.base)) < 0) return false;
    if (sceKernelAllocPartitionMemory(sys::UserPartition, "parlando", 2, sys::PluginCodeSize, at(sys::PluginCodeBase)) < 0)
        return false;
    writeGameModule(module);
    standin::registerModule(GameModuleUid, module.base, ModuleSize);
    standin::registerModule(PluginModuleUid, sys::PluginCodeBase, sys::PluginCodeSize, "parlando");
    return true;
}

}  // namespace game
