// Desktop hook entries. Each site's entry has one of three shapes, as the handheld's assembly
// entries do: run the handler and resume where it says (most sites, the frame routine for
// site 9, the branch target for site 4); or, for the dialog switch, run the before-part, call
// the saved game routine with the registers it left, then run the after-part.
#include "sys/desktop/hook_entries.h"

#include "game/hook_table.h"
#include "game/hooks.h"
#include "sys/hook_entries.h"

namespace parlando::sys {
namespace {

struct HookEntry {
    HookHandler handler;  // null: the site has no entry
    HookHandler after;    // with a saved routine called in between
    SharedWord<uint32_t>* savedRoutine;
};

const HookEntry hookEntries[HookSiteCount] = {
    {voiceCodeHook, nullptr, nullptr},
    {textSoundHook, nullptr, nullptr},
    {dialogSwitchHookBefore, dialogSwitchHookAfter, &dialogSwitchSoundRoutine},
    {scriptCommandHook, nullptr, nullptr},
    {textCharacterHook, nullptr, nullptr},
    {controllerHook, nullptr, nullptr},
    {tickCounterHook, nullptr, nullptr},
    {dialogCloseHook, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {frameHook, nullptr, nullptr},
};

}  // namespace

GuestAddress hookEntryAddress(int site) { return PluginCodeBase + HookEntryStride * uint32_t(site); }

int hookEntrySite(GuestAddress address) {
    const uint32_t offset = address - PluginCodeBase;
    if (offset % HookEntryStride != 0 || offset / HookEntryStride >= uint32_t(HookSiteCount)) return -1;
    const int site = int(offset / HookEntryStride);
    return hookEntries[site].handler == nullptr ? -1 : site;
}

bool runHookEntry(GuestAddress address, HookRegisters& registers, GuestCall callGame, void* context) {
    const int site = hookEntrySite(address);
    if (site < 0) return false;
    const HookEntry& entry = hookEntries[site];
    registers.continueAddress = registers.gpr[Ra];
    entry.handler(registers);
    if (entry.after != nullptr) {
        callGame(context, registers, entry.savedRoutine->get());
        entry.after(registers);
    }
    return true;
}

}  // namespace parlando::sys
