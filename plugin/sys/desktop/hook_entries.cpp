// Desktop hook entries. Each site's entry has one of the shapes the handheld's assembly entries
// have: run the handler and resume where it says; or, for a site with an after-part, run the
// handler, call the saved game routine with the registers it left, then run the after-part.
// What each site runs is the hook table's.
#include "sys/desktop/hook_entries.h"

#include "sys/hook_entries.h"
#include "sys/hook_site.h"

namespace parlando::sys {

GuestAddress hookEntryAddress(int site) { return PluginCodeBase + HookEntryStride * uint32_t(site); }

int hookEntrySite(GuestAddress address) {
    const uint32_t offset = address - PluginCodeBase;
    if (offset % HookEntryStride != 0 || offset / HookEntryStride >= uint32_t(HookSiteCount)) return -1;
    const int site = int(offset / HookEntryStride);
    return hookTable[site].handler == nullptr ? -1 : site;
}

bool runHookEntry(GuestAddress address, HookRegisters& registers, GuestCall callGame, void* context) {
    const int site = hookEntrySite(address);
    if (site < 0) return false;
    const HookSite& entry = hookTable[site];
    registers.continueAddress = registers.gpr[Ra];
    entry.handler(registers);
    if (entry.after != nullptr) {
        callGame(context, registers, entry.saveSlot->get());
        entry.after(registers);
    }
    return true;
}

}  // namespace parlando::sys
