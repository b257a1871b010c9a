// For every site: the game's code runs from the same registers unpatched and patched, up to
// where the game goes on after the site; every register and the game's data must then agree,
// but for what the site's contract lets the hook change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/settings.h"
#include "firmware/guest_memory.h"
#include "game/dialog_state.h"
#include "game/hook_table.h"
#include "game_fixture.h"

using namespace parlando;
using game::Cpu;
using game::Title;
using gametest::GameFixture;
using gametest::Sound;

namespace {

// Mask for one register number; r must be below 32, the width of the shifted value.
constexpr uint32_t bit(int r) { return 1u << r; }
// What a called routine may overwrite under the MIPS calling convention. The s registers, gp, sp
// and ra aren't in it, so they are compared even for the sites that allow the most.
constexpr uint32_t CallerSaved = bit(V0) | bit(V1) | bit(A0) | bit(A1) | bit(A2) | bit(A3) | bit(T0) | bit(T1) |
                                 bit(T2) | bit(T3) | bit(T4) | bit(T5) | bit(T6) | bit(T7) | bit(T8) | bit(T9);

// Holds copies, not views of guest memory, because the module is written anew between the two
// runs.
struct Outcome {
    Cpu cpu;
    std::vector<uint8_t> data;  // the game's data, stack included
    std::vector<Sound> sounds;
    // Replaced at each entry, so it holds the last call's pair, and stays empty if the run never
    // gets to the frame routine.
    std::vector<uint32_t> frameCalls;  // a0 and ra the frame routine was entered with
};


// inputs is applied in both runs, pluginState only before the patched one, and demanded edits a
// copy of the unpatched outcome. A register named in anyValue isn't compared at all, so changing
// it in demanded has no effect.
struct Contract {
    const char* name;
    int site;
    std::function<void(Cpu&, GameFixture&)> inputs;
    std::function<void()> pluginState;  // before the patched run
    uint32_t anyValue;                  // registers the hook may leave with any value
    // Turns the unpatched outcome into the patched one the contract demands.
    std::function<void(Outcome&, const GameFixture&)> demanded;
};

void PrintTo(const Contract& c, std::ostream* out) { *out << c.name; }
}  // namespace
namespace game {
// Argument-dependent lookup searches the namespace of Title, so this overload has to stand in
// `game` and not in the unnamed namespace around it.
void PrintTo(Title title, std::ostream* out) { *out << (title == Title::Zero ? "zero" : "ao"); }
}  // namespace game
namespace {

// Usually the address behind the site and its delay slot, site + 8. At the text character site the
// original instruction is a branch taken when v0 is 0, leading to site + 24. The hook must send
// the game the same way, or the patched run never meets this stop address.
uint32_t stopAfterSite(const Contract& c, const Cpu& start, const GameFixture& f) {
    const uint32_t site = f.module.site[c.site];
    if (c.site == SiteTextCharacter && start.gpr[V0] == 0) return site + 4 + 5 * 4;  // the branch's target
    return site + 8;
}

// Runs one site's routine from a fixed start up to the stop address and records what the contract
// compares. The frame routine is replaced by one that only notes its arguments, registered anew
// for each run so that the note lands in that run's outcome.
Outcome runToAfterSite(const Contract& c, GameFixture& f) {
    Outcome outcome;
    f.interpreter.addNative(f.module.presentFrame, [&](Cpu& cpu) { outcome.frameCalls = {cpu.gpr[A0], cpu.gpr[Ra]}; });
    Cpu cpu;
    // Gives each register a value of its own, such as 0x3D000111 for register 1 and 0x4C001110 for
    // s0, so a lost or swapped register shows up. Register 0 is skipped because it always reads as
    // zero on MIPS.
    for (int r = 1; r < GameRegisterCount; ++r) cpu.gpr[r] = 0x3C000000u + uint32_t(r) * 0x01000111u;
    cpu.gpr[Sp] = f.module.stackTop;
    // Comes after the fill, so a contract overrides just the registers it names. ra is set
    // afterwards and can't be changed by it.
    c.inputs(cpu, f);
    cpu.gpr[Ra] = game::ReturnToHost;
    cpu.pc = f.module.routine[c.site];
    // The pair of addresses models the delay slot: the instruction at nextPc still runs when the
    // one at pc jumps.
    cpu.nextPc = cpu.pc + 4;
    const uint32_t stop = stopAfterSite(c, cpu, f);
    // Sounds from the setup or the earlier run must not count towards this one.
    f.sounds.clear();
    f.interpreter.runUntil(cpu, stop);
    outcome.cpu = cpu;
    const uint8_t* data = standin::guestBytes(f.module.commandTable, f.module.base + game::ModuleSize - f.module.commandTable);
    outcome.data.assign(data, data + (f.module.base + game::ModuleSize - f.module.commandTable));
    outcome.sounds = f.sounds;
    return outcome;
}

class SiteContract : public testing::TestWithParam<std::tuple<Contract, Title>> {};

// The unpatched run comes first and may change the game's data, so the module is rewritten before
// the second. Patching has to follow that rewrite, which would otherwise put the original
// instructions back, and the plug-in's state is set last.
TEST_P(SiteContract, PatchedGameSeesOnlyWhatTheSiteAllows) {
    const auto& [c, title] = GetParam();
    GameFixture f(title);
    const Outcome plain = runToAfterSite(c, f);
    game::writeGameModule(f.module);
    f.patch();
    c.pluginState();
    const Outcome hooked = runToAfterSite(c, f);

    Outcome demanded = plain;
    c.demanded(demanded, f);
    for (int r = 0; r < GameRegisterCount; ++r) {
        if ((c.anyValue & bit(r)) != 0) continue;
        EXPECT_EQ(hooked.cpu.gpr[r], demanded.cpu.gpr[r]) << "register " << r;
    }
    ASSERT_EQ(hooked.data.size(), demanded.data.size());
    // Fatal at the first difference, unlike the register check, because one wrong write could
    // spoil a long run of bytes.
    for (size_t i = 0; i < hooked.data.size(); ++i)
        ASSERT_EQ(hooked.data[i], demanded.data[i]) << "data byte at 0x" << std::hex << f.module.commandTable + i;
    ASSERT_EQ(hooked.sounds.size(), demanded.sounds.size());
    for (size_t i = 0; i < hooked.sounds.size(); ++i) {
        EXPECT_EQ(hooked.sounds[i].sound, demanded.sounds[i].sound);
        EXPECT_EQ(hooked.sounds[i].volume, demanded.sounds[i].volume);
    }
    EXPECT_EQ(hooked.frameCalls, demanded.frameCalls);
}

// The patched JAL leaves its link in ra, which the code after a site never uses.
auto linkInRa(int site) {
    return [site](Outcome& o, const GameFixture& f) { o.cpu.gpr[Ra] = f.module.site[site] + 8; };
}

// Copies the characters without a terminating zero; the bytes behind them keep what the module
// holds there.
void setData(uint32_t address, const char* bytes) {
    std::memcpy(standin::guestBytes(address, uint32_t(std::strlen(bytes))), bytes, std::strlen(bytes));
}

// Address of the button word in the controller record, at offset 4 of the routine's 32-byte stack
// frame. It depends on sp starting at stackTop.
uint32_t recordWord(const GameFixture& f) { return f.module.stackTop - 32 + 4; }

// An armed page whose voice and text deadlines are both 0 has nothing left to wait for, so the
// controller hook presses Circle at its next read.
void armPassedPage() {
    dialogState.dialogKind.set(0x55);
    dialogState.autoAdvanceArmed.set(1);
    dialogState.voiceStartTick.set(3);
    dialogState.voiceDeadline.set(0);
    dialogState.textDeadline.set(0);
}

// A wider anyValue mask fits sites whose hook may call ordinary code; a mask of 0 means that each
// register must match. The dialog switch and frame entries demand no new link in ra, which there
// must equal the unpatched run's.
const Contract contracts[] = {
    {"VoiceCodeOtherLetter", SiteVoiceCode,
     [](Cpu& cpu, GameFixture& f) {
         // s0 points at the letter, two characters into the text, a1 holds that letter and s3 the
         // number read before it. With a letter other than v the hook may disturb a0 and a1 only.
         setData(f.module.textBuffer, "#7x");
         cpu.gpr[A1] = 'x', cpu.gpr[S0] = f.module.textBuffer + 2, cpu.gpr[S3] = 7;
     },
     [] {}, bit(A0) | bit(A1), linkInRa(SiteVoiceCode)},
    {"VoiceCodeRequest", SiteVoiceCode,
     [](Cpu& cpu, GameFixture& f) {
         // The same text with the letter v, which makes a voice request; the hook may then leave
         // any value in the caller-saved registers.
         setData(f.module.textBuffer, "#7v");
         cpu.gpr[A1] = 'v', cpu.gpr[S0] = f.module.textBuffer + 2, cpu.gpr[S3] = 7;
     },
     [] {}, CallerSaved, linkInRa(SiteVoiceCode)},
    {"TextSoundFull", SiteTextSound, [](Cpu&, GameFixture&) {}, [] {}, bit(T4) | bit(T5), linkInRa(SiteTextSound)},
    {"TextSoundMuted", SiteTextSound, [](Cpu&, GameFixture&) {}, [] { dialogState.voiceActive.set(1); },
     bit(T4) | bit(T5),
     [](Outcome& o, const GameFixture& f) {
         // While a voice is active the hook must hand on 0 in t0, and everything else has to match
         // the full-volume run.
         linkInRa(SiteTextSound)(o, f);
         o.cpu.gpr[T0] = 0;
     }},
    {"DialogSwitchFull", SiteDialogSwitch, [](Cpu&, GameFixture&) {}, [] {}, CallerSaved,
     [](Outcome&, const GameFixture&) {}},
    {"DialogSwitchMuted", SiteDialogSwitch, [](Cpu&, GameFixture&) {}, [] { dialogState.voiceActive.set(1); },
     CallerSaved, [](Outcome& o, const GameFixture&) { o.sounds.at(0).volume = 0; }},
    {"ScriptCommandMessage", SiteScriptCommand,
     [](Cpu& cpu, GameFixture& f) { cpu.gpr[V1] = 0x55, cpu.gpr[V0] = f.module.commandTable; }, [] {}, 0,
     linkInRa(SiteScriptCommand)},
    {"ScriptCommandOther", SiteScriptCommand,
     [](Cpu& cpu, GameFixture& f) { cpu.gpr[V1] = 0x17, cpu.gpr[V0] = f.module.commandTable; }, [] {}, 0,
     linkInRa(SiteScriptCommand)},
    {"TextCharacter", SiteTextCharacter, [](Cpu& cpu, GameFixture&) { cpu.gpr[V0] = 0, cpu.gpr[V1] = 'A'; },
     [] { dialogState.dialogKind.set(0x55); }, 0, linkInRa(SiteTextCharacter)},
    {"TextPageEnd", SiteTextCharacter, [](Cpu& cpu, GameFixture&) { cpu.gpr[V0] = 1, cpu.gpr[V1] = 2; },
     [] { dialogState.dialogKind.set(0x55); }, 0, linkInRa(SiteTextCharacter)},
    {"ControllerUntouched", SiteController, [](Cpu&, GameFixture&) {}, [] {}, CallerSaved & ~(bit(A0) | bit(A2) | bit(V1)),
     [](Outcome& o, const GameFixture& f) {
         // a0, a2 and v1 must survive the hook. It leaves the button word in a2 as well, so a2 is
         // demanded equal to a0 even with no press added.
         linkInRa(SiteController)(o, f);
         o.cpu.gpr[A2] = o.cpu.gpr[A0];
     }},
    {"ControllerAutomaticPress", SiteController, [](Cpu&, GameFixture& f) { f.held = 0x0010; }, armPassedPage,
     CallerSaved & ~(bit(A0) | bit(A2) | bit(V1)),
     [](Outcome& o, const GameFixture& f) {
         linkInRa(SiteController)(o, f);
         o.cpu.gpr[A0] |= 0x2000;
         o.cpu.gpr[A2] = o.cpu.gpr[A0];
         // The press must reach memory as well as the registers. In the little-endian word 0x2000
         // is bit 0x20 of the second byte, hence the + 1; data starts at the command table, so
         // that address is subtracted. Up, held as 0x0010, stays set.
         o.data[recordWord(f) + 1 - f.module.commandTable] |= 0x20;
     }},
    {"TickCounter", SiteTickCounter, [](Cpu& cpu, GameFixture& f) { cpu.gpr[A0] = f.module.gameStructure; }, [] {},
     bit(T4), linkInRa(SiteTickCounter)},
    {"DialogClose", SiteDialogClose,
     [](Cpu& cpu, GameFixture& f) {
         standin::guestStoreWord(f.module.messageSlots + 8, 1);
         cpu.gpr[V0] = f.module.messageSlots, cpu.gpr[V1] = 8;
     },
     [] {}, bit(S0), linkInRa(SiteDialogClose)},
    {"Frame", SiteFrame, [](Cpu& cpu, GameFixture&) { cpu.gpr[S1] = 77; }, [] {},
     bit(A1) | bit(A2) | bit(A3) | bit(T0) | bit(T1) | bit(T2) | bit(T3), [](Outcome&, const GameFixture&) {}},
};

// Crosses the contracts with both titles. The names join into one word, such as FrameZero or
// FrameAo, since GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Sites, SiteContract, testing::Combine(testing::ValuesIn(contracts),
                                                               testing::Values(Title::Zero, Title::Ao)),
                         [](const testing::TestParamInfo<std::tuple<Contract, Title>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Title::Zero ? "Zero" : "Ao");
                         });

// Site 8 only exists in `ao`: its own voice plays unless DisableOriginalVoice took it out.
TEST(OriginalVoiceSite, PlaysTheGamesVoiceOnlyWhileKept) {
    // Each turn builds its own fixture, so the list of voices starts empty. With 0 the call
    // records 4711; with 1 the routine still runs to its end but records nothing.
    for (int32_t disable : {0, 1}) {
        GameFixture f(Title::Ao);
        settings.DisableOriginalVoice.set(disable);
        f.patch();
        f.paths.ownVoice(4711);
        EXPECT_EQ(f.ownVoices, disable ? std::vector<uint32_t>{} : std::vector<uint32_t>{4711}) << disable;
    }
}

}  // namespace
