/*
 * Patches a game module laid out in guest memory and compares the words found afterwards with
 * words worked out from the module's site table and the hook entry addresses. The checks narrow
 * from the whole code range, through the sites at other load addresses, to single patchSite calls
 * on one address. The fixture has to exist before guest memory is touched, and a setting has to be
 * changed before patch() runs, because patching decides by it which sites to rewrite. The last
 * test follows patching on to the voice template it leaves ready.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "core/settings.h"
#include "firmware/guest_memory.h"
#include "game/dialog_state.h"
#include "game/hook_table.h"
#include "game/mips_code.h"
#include "game/patcher.h"
#include "game/voice_request.h"
#include "game_fixture.h"
#include "sys/hook_entries.h"

using namespace parlando;
using game::Title;
using gametest::GameFixture;
using standin::guestLoadWord;
using standin::guestStoreWord;

namespace {

uint32_t jalTo(uint32_t target) { return game::mips::jal(target); }

// patchedSites counts changed site words only; cleared delay slots are checked but not counted.
struct SiteCountCase {
    Title title;
    int32_t disableOriginalVoice;
    int patchedSites;
};

// GoogleTest finds this overload by argument type and prints the text in place of the struct's raw
// bytes when a case fails.
void PrintTo(const SiteCountCase& c, std::ostream* out) {
    *out << (c.title == Title::Zero ? "zero" : "ao") << ", DisableOriginalVoice " << c.disableOriginalVoice;
}

class PatchedSites : public testing::TestWithParam<SiteCountCase> {};

// Every word of the game's code before and after: exactly the sites and the delay slots of
// sites 3 and 4 change.
TEST_P(PatchedSites, AreExactlyTheGamesSites) {
    GameFixture fixture(GetParam().title);
    settings.DisableOriginalVoice.set(GetParam().disableOriginalVoice);
    const game::GameModule& module = fixture.module;
    std::vector<uint32_t> before;
    // The code ends where the command table begins. The word at address `at` is kept at index (at
    // - base) / 4, which the comparison below relies on.
    for (uint32_t at = module.base; at < module.commandTable; at += 4) before.push_back(guestLoadWord(at));
    fixture.patch();

    std::map<uint32_t, uint32_t> expected;
    std::set<uint32_t> siteWords;
    for (int site = 0; site < game::SiteCount; ++site) {
        const uint32_t address = module.site[site];
        // Address 0 marks a site this title doesn't have. The original voice site is left out
        // while its setting is 0, so the loop below then demands that its word stays as it was.
        if (address == 0 || (site == SiteOriginalVoice && GetParam().disableOriginalVoice == 0)) continue;
        siteWords.insert(address);
        // The original voice call becomes 0, a MIPS nop, with no hook behind it; the other sites
        // become a JAL to their hook's entry.
        expected[address] = site == SiteOriginalVoice ? 0 : jalTo(sys::hookEntryAddress(site));
        // The word after a JAL runs before the called routine does. At these two sites it must be
        // a nop, or the game's instruction there would take effect ahead of the hook.
        if (site == SiteScriptCommand || site == SiteTextCharacter) expected[address + 4] = 0;
    }
    int sitesPatched = 0;
    for (uint32_t at = module.base; at < module.commandTable; at += 4) {
        const uint32_t was = before[(at - module.base) / 4];
        const uint32_t now = guestLoadWord(at);
        const auto found = expected.find(at);
        if (found == expected.end()) {
            // Fatal on purpose: one stray write stops the test at its address instead of reporting
            // a failure for word after word.
            ASSERT_EQ(now, was) << std::hex << "word at 0x" << at;
            continue;
        }
        EXPECT_EQ(now, found->second) << std::hex << "word at 0x" << at;
        // Comparing with the old word as well makes sure that a site counts only if patching
        // really changed it, not if it already held the expected word.
        if (siteWords.count(at) != 0 && now != was) ++sitesPatched;
    }
    EXPECT_EQ(sitesPatched, GetParam().patchedSites);
}

// Zero has no original voice site, so its count stays 9 under either setting. Ao goes from 9 to 10
// when the setting takes that call out.
INSTANTIATE_TEST_SUITE_P(Games, PatchedSites,
                         testing::Values(SiteCountCase{Title::Zero, 0, 9}, SiteCountCase{Title::Zero, 1, 9},
                                         SiteCountCase{Title::Ao, 0, 9}, SiteCountCase{Title::Ao, 1, 10}));

class PatchBase : public testing::TestWithParam<uint32_t> {};

// The sites move with the load address; the saved targets are the loaded game's own.
TEST_P(PatchBase, SitesAndSavedTargetsFollowTheLoadAddress) {
    for (Title title : {Title::Zero, Title::Ao}) {
        GameFixture fixture(title, GetParam());
        fixture.patch();
        // Linked addresses assume the usual base, so adding this difference gives the loaded
        // address. Being unsigned, it would still add up correctly for a base below the usual one,
        // by wrapping.
        const uint32_t shift = GetParam() - gametest::UsualBase;
        for (int site = 0; site < HookSiteCount; ++site) {
            const uint32_t linked = linkedSiteAddress(hookTable[site], gameContext.game);
            if (linked == 0 || site == SiteOriginalVoice) continue;
            EXPECT_EQ(guestLoadWord(linked + shift), jalTo(sys::hookEntryAddress(site))) << "site " << site;
        }
        EXPECT_EQ(dialogSwitchSoundRoutine.get(), fixture.module.playSound);
        EXPECT_EQ(frameRoutine.get(), fixture.module.presentFrame);
        // A MIPS branch counts words from its delay slot: site + 4, then 5 words of 4 bytes, so
        // the saved target is site + 24.
        EXPECT_EQ(textCharacterBranchTarget.get(), fixture.module.site[SiteTextCharacter] + 4 + 5 * 4);
        EXPECT_EQ(tickCounterOffset.get(), title == Title::Zero ? 12504u : 12600u);
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, PatchBase, testing::Values(0x08804000u, 0x08805000u, 0x08A00000u));

// expectedNext is the word behind the site, which shows whether the delay slot was cleared.
// expectedSlot is the target saved from the replaced instruction, or 0 if none is to be saved.
struct PatchCase {
    const char* name;
    uint32_t flags;
    uint32_t oldWord;
    uint32_t expectedSite;
    uint32_t expectedNext;
    uint32_t expectedSlot;
};

constexpr uint32_t Site = 0x088FC300;
constexpr uint32_t Handler = 0x09FFF040;
constexpr uint32_t Following = 0x24020023;  // left alone unless the flags say otherwise

void PrintTo(const PatchCase& c, std::ostream* out) { *out << c.name; }

class PatchKinds : public testing::TestWithParam<PatchCase> {};

// patchSite is called directly, so the flags alone decide the outcome. Both words are stored
// first, because the saved target is computed from the old instruction.
TEST_P(PatchKinds, WriteTheInstructionAndKeepTheReplacedTarget) {
    GameFixture fixture(Title::Ao);
    const PatchCase& c = GetParam();
    guestStoreWord(Site, c.oldWord);
    guestStoreWord(Site + 4, Following);
    SharedWord<uint32_t> slot;
    patchSite(c.flags, Handler, &slot, Site);
    EXPECT_EQ(guestLoadWord(Site), c.expectedSite);
    EXPECT_EQ(guestLoadWord(Site + 4), c.expectedNext);
    EXPECT_EQ(slot.get(), c.expectedSlot);
}

// BranchForward: 0x10 words are 0x40 bytes, and 0x088FC304 + 0x40 = 0x088FC344. BranchBackOne:
// 0xFFFF must be sign-extended to -1, which leads from the delay slot back to the site. SavedJal:
// the shift gives 0x30A8ED30 and the mask drops the opcode bits, leaving 0x00A8ED30. With the call
// and jump bits both set, the call wins; with neither, the site is untouched.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PatchKinds,
    testing::Values(
        // The worked example: a branch with low half 0x0010 at ao's site 4.
        PatchCase{"BranchForward", 0x1401, 0x10400010, 0x0C000000 | Handler >> 2, 0, 0x088FC344},
        PatchCase{"BranchBackOne", 0x1401, 0x1040FFFF, 0x0C000000 | Handler >> 2, 0, Site},
        PatchCase{"SavedJal", 0x801, 0x0C2A3B4C, 0x0C000000 | Handler >> 2, Following, 0x0C2A3B4C << 2 & 0x0FFFFFFC},
        PatchCase{"Jump", 0x2, 0x10400010, 0x08000000 | Handler >> 2, Following, 0},
        PatchCase{"CallAndJumpBitsCall", 0x3, 0x10400010, 0x0C000000 | Handler >> 2, Following, 0},
        PatchCase{"NoKind", 0x400 | 0x800, 0x10400010, 0x10400010, Following, 0},
        PatchCase{"WriteWord", 0x20000000 | 0x1, 0x0C2A3B4C, Handler, Following, 0}),
    [](const testing::TestParamInfo<PatchCase>& info) { return info.param.name; });

// The count's low bits are also PatchCall and PatchJump: copying goes first.
TEST(PatchKinds, CopyWordsCopiesTheCountAndWritesNoInstruction) {
    GameFixture fixture(Title::Zero);
    const uint32_t source = fixture.module.textBuffer;
    for (uint32_t i = 0; i < 4; ++i) guestStoreWord(source + 4 * i, 0xA0A00000 + i);
    for (uint32_t i = 0; i < 4; ++i) guestStoreWord(Site + 4 * i, 0x10400010);
    SharedWord<uint32_t> slot;
    // The low bits give 3 words, so the fourth keeps 0x10400010. The handler argument is the
    // source address here, and the slot stays 0.
    patchSite(0x40000003, source, &slot, Site);
    EXPECT_EQ(guestLoadWord(Site), 0xA0A00000u);
    EXPECT_EQ(guestLoadWord(Site + 4), 0xA0A00001u);
    EXPECT_EQ(guestLoadWord(Site + 8), 0xA0A00002u);
    EXPECT_EQ(guestLoadWord(Site + 12), 0x10400010u);
    EXPECT_EQ(slot.get(), 0u);
}

// The path stops after "v", 28 characters in, where the clip's number and ending follow, as in
// v1.wav. The request has to point at the template's own path buffer, so that a path completed
// there is the one the request names.
TEST(Patcher, PreparesTheVoiceTemplateLast) {
    GameFixture fixture(Title::Zero);
    fixture.useLooseClips();
    fixture.patch();
    EXPECT_STREQ(voiceTemplate.clipPath, "ms0:/PSP/parlando/zero/wav/v");
    EXPECT_EQ(voiceTemplate.prefixLength, 28u);
    EXPECT_EQ(voiceTemplate.request.clipPath, voiceTemplate.clipPath);
    EXPECT_EQ(voiceTemplate.request.init, gameContext.formatInit);
    EXPECT_EQ(voiceTemplate.request.volume, 100);
}

}  // namespace
