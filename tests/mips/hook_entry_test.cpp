// The handheld's hook entries (plugin/sys/psp/hook_entries.S) on the emulated processor. The
// games' code stand-in sits at its link address; each site runs once as the game's own code and
// once after the real installPatches rewrote it, from the same registers. The registers a
// site's contract leaves to its hook may differ between the two runs and must hold what the
// contract names; every other register must come back as the game's own code leaves it.
#include <sys/mman.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "core/game_context.h"
#include "core/settings.h"
#include "game/dialog_state.h"
#include "sys/hook_registers.h"
#include "game/hook_table.h"
#include "game/info_overlay.h"
#include "game/patcher.h"
#include "game/supported_games.h"
#include "game_fixture.h"
#include "playback/engine_state.h"
#include "playback/voice_pack.h"
#include "sys/hook_entries.h"

namespace {

using namespace parlando;

using Registers = std::array<uint32_t, GameRegisterCount>;

// The mapped window runs from 0x08800000 up to 0x08B00000. The game's code pieces, TextLine,
// GameStructure and the stack must lie in it; GameStack starts 0x108 bytes below its end.
constexpr uint32_t RegionStart = 0x08800000;
constexpr uint32_t RegionBytes = 0x00300000;
// 8-byte aligned as the game keeps it, not 16: the entries align their own frame.
constexpr uint32_t GameStack = 0x08AFFEF8;
constexpr uint32_t TextLine = 0x08A80000;
constexpr uint32_t GameStructure = 0x08A90000;
// The opcode of JAL sits in the top six bits; the low 26 hold the target address divided by 4. A
// target of 0x08804000 gives 0x0C000000 | 0x02201000 = 0x0E201000.
constexpr uint32_t OpcodeJal = 0x0C000000;
constexpr uint32_t ButtonCross = 0x4000;  // no combination of the in-game controls

constexpr uint32_t bit(int r) { return 1u << r; }
// Mask of the registers first to last, both included: range(4, 7) is (0x80 | 0x7F) & ~0x0F = 0xF0.
// Building the upper part from bit(last) - 1 keeps last = 31 valid, where a shift by 32 would be
// undefined.
constexpr uint32_t range(int first, int last) { return (bit(last) | (bit(last) - 1)) & ~(bit(first) - 1); }
// What the contract calls the registers a call may change.
constexpr uint32_t CallClobbered = range(V0, T7) | bit(T8) | bit(T9);
// The harness's own registers, and ra, which every JAL patch writes and gets its own rule.
constexpr uint32_t NotCompared = bit(Zero) | bit(K0) | bit(K1) | bit(Ra);

// Indexed by MIPS register number, as the masks are. t8 and t9 are 24 and 25, behind s0 to s7, so
// CallClobbered has to add them apart from its range.
const char* const registerNames[GameRegisterCount] = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

template <typename T>
T* guest(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t(address));
}

struct Outcome {
    Registers after{};
    Registers routine{};  // as the game's routine was entered; routine[K0] is its site, 0 if none
};

struct GameCase {
    Game game;
    const uint32_t* code;
    uint32_t characterPath;  // where site 4's branch goes
};

const GameCase zeroGame{Game::Zero, gameCodeZero, 0x088F4B3C + 16};
const GameCase aoGame{Game::Ao, gameCodeAo, 0x088FC300 - 8};

int noDecoder(ClipDecoder*) { return 0; }

// Maps the game's region once for the whole test program. It is writable and executable at the
// same time because installPatches rewrites instructions that gameCodeRun then executes.
class GameMemory : public ::testing::Environment {
public:
    void SetUp() override {
        // MAP_FIXED_NOREPLACE fails rather than replacing a mapping already there. Kernels that do
        // not know the flag take the address as a mere hint, so the returned address is compared
        // as well.
        void* region = mmap(guest<void>(RegionStart), RegionBytes, PROT_READ | PROT_WRITE | PROT_EXEC,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        ASSERT_EQ(region, guest<void>(RegionStart)) << "the game's link address is not free";
    }
    void TearDown() override { munmap(guest<void>(RegionStart), RegionBytes); }
};
[[maybe_unused]] const auto* const gameMemory = ::testing::AddGlobalTestEnvironment(new GameMemory);

void loadGameCode(const GameCase& game) {
    std::memset(guest<void>(RegionStart), 0, RegionBytes);
    // Two header words precede the code words, so a piece of 3 words takes 5 and the next begins
    // at piece + 5.
    for (const uint32_t* piece = game.code; piece[0] != 0; piece += 2 + piece[1])
        std::memcpy(guest<void>(piece[0]), piece + 2, 4 * piece[1]);
    // The words were written as data; without this the processor could run stale instructions from
    // its instruction cache.
    __builtin___clear_cache(guest<char>(RegionStart), guest<char>(RegionStart + RegionBytes));
}

// Puts the plug-in into a known state before a run; prepare then changes what its scenario needs.
// State that is not reset here carries over from the preceding run.
void resetPlugin(Game game) {
    const SupportedGame& supported = supportedGames[game == Game::Zero ? 0 : 1];
    gameContext = GameContext{};
    gameContext.game = game;
    std::memcpy(gameContext.clipFolder, supported.clipFolder, supported.clipFolderLength);
    gameContext.clipFolderLength = supported.clipFolderLength;
    std::memcpy(gameContext.format, "wav", 4);
    gameContext.formatInit = noDecoder;
    gameContext.GameBase = LinkBase;
    for (SharedWord<int32_t>* field : {&settings.Volume, &settings.AutoPlay, &settings.WaitTimePerChar,
                                       &settings.WaitTimeDialog, &settings.WaitTimeDialogWithVoice, &settings.SkipVoice,
                                       &settings.DisableDialogTextSE, &settings.DisableDialogSwitchSE,
                                       &settings.DisableOriginalVoice, &settings.ShowInfo, &settings.PPSSPP})
        field->set(0);
    settings.Volume.set(100);
    for (SharedWord<uint32_t>* field : {&dialogState.dialogKind, &dialogState.voiceActive, &dialogState.textActive,
                                        &dialogState.autoAdvanceArmed, &dialogState.charCount,
                                        &dialogState.textStartTick, &dialogState.textDeadline,
                                        &dialogState.voiceStartTick, &dialogState.voiceDeadline})
        field->set(0);
    tickCounterAddress.set(0);
    infoOverlay.visible.set(0);
    playbackEngine.pendingRequest = PendingRequest{};
    voicePack.loadedEntryCount = 1;
}

// Every register a distinct word that is no address; sp on the game's stack.
Registers gamePattern() {
    Registers r{};
    // Register 4 becomes 0x5A040404 and register 31 0x5A1F1F1F, so a failed comparison shows which
    // register a stray value came from. Register 0 stays 0, since the processor's zero register
    // cannot hold anything else.
    for (int i = 1; i < GameRegisterCount; ++i) r[i] = 0x5A000000u | uint32_t(i) << 16 | uint32_t(i) * 0x0101u;
    r[K0] = r[K1] = 0;
    r[Sp] = GameStack;
    return r;
}

uint32_t siteAddress(const GameCase& game, int site) { return linkedSiteAddress(hookTable[site], game.game); }

// Runs the code at one site and collects both register sets. The entry record is cleared first
// because it keeps its old contents when no routine runs, and routine[K0] == 0 has to mean just
// that.
Outcome runGame(const GameCase& game, int site, const Registers& before) {
    Outcome outcome;
    std::memset(gameRoutineEntry, 0, sizeof gameRoutineEntry);
    gameCodeRun(before.data(), outcome.after.data(), siteAddress(game, site));
    std::memcpy(outcome.routine.data(), gameRoutineEntry, sizeof gameRoutineEntry);
    return outcome;
}

void expectSameExcept(const Registers& hooked, const Registers& own, uint32_t mayDiffer, const char* what) {
    for (int r = 0; r < GameRegisterCount; ++r) {
        if (((mayDiffer | NotCompared) & bit(r)) != 0) continue;
        EXPECT_EQ(hooked[r], own[r]) << what << ": " << registerNames[r] << " is not the game's";
    }
}

// One scenario at one site: `prepare` sets the registers, the game's memory and the plug-in's
// state before each run; `mayChange` is the site's row; `expect` checks the row's values.
struct SiteCase {
    const char* name;
    int site;
    void (*prepare)(Registers& game);
    uint32_t mayChange;
    // Called after both runs. The plug-in was reset between them, so the plug-in state read here
    // is the hooked run's.
    void (*expect)(const Outcome& own, const Outcome& hooked);
};

// s0 ends up on the line's last character: "#12345x" has 7 characters, so it is TextLine + 6,
// where the x stands. s3 is 12345 whatever the text says.
void voiceLine(Registers& r, const char* text, uint32_t letter) {
    std::memcpy(guest<char>(TextLine), text, std::strlen(text) + 1);
    r[A1] = letter;
    r[S0] = TextLine + uint32_t(std::strlen(text)) - 1;
    r[S3] = 12345;
}

// The entry calls the game's sound routine from its own 16-byte aligned frame, with the game's
// arguments and the hook's volume in t0.
void expectSoundRoutineEntered(const Outcome& own, const Outcome& hooked, uint32_t volume) {
    EXPECT_EQ(hooked.routine[K0], uint32_t(SiteDialogSwitch)) << "the game's sound routine ran";
    EXPECT_EQ(hooked.routine[T0], volume);
    // GameStack leaves 8 modulo 16, so an entry that called the routine on the game's own sp would
    // fail here.
    EXPECT_EQ(hooked.routine[Sp] % 16, 0u);
    EXPECT_LT(hooked.routine[Sp], GameStack);
    expectSameExcept(hooked.routine, own.routine, bit(T0) | bit(T4) | bit(T5) | bit(T9) | bit(Sp),
                     "entering the sound routine");
}

void buttons(Registers&, uint32_t word) {
    *guest<uint32_t>(GameStack + 4) = word;
    *guest<uint8_t>(GameStack + 9) = 0x77;
}

// The mask depends on the path through the hook, not just on the site: a line with another letter
// must keep the call-clobbered registers beyond a0 and a1, while a voice line may lose them. The
// original voice site has no row, since it has its own test below.
const SiteCase siteCases[] = {
    {"VoiceCodeOtherLetter", SiteVoiceCode, [](Registers& r) { voiceLine(r, "#12345x", 'x'); },
     bit(A0) | bit(A1),
     [](const Outcome&, const Outcome&) {
         EXPECT_EQ(dialogState.voiceActive.get(), 0u);
         EXPECT_EQ(playbackEngine.pendingRequest.init, nullptr);
     }},
    {"VoiceCodeFromThePack", SiteVoiceCode, [](Registers& r) { voiceLine(r, "#12345v", 'v'); },
     bit(A0) | bit(A1) | CallClobbered,
     [](const Outcome&, const Outcome&) {
         EXPECT_EQ(dialogState.voiceActive.get(), 1u);
         EXPECT_EQ(playbackEngine.pendingRequest.voiceId, 12345u);
     }},
    {"VoiceCodeLooseFile", SiteVoiceCode,
     [](Registers& r) {
         voiceLine(r, "#00042v", 'v');
         voicePack.loadedEntryCount = 0;
     },
     bit(A0) | bit(A1) | CallClobbered,
     [](const Outcome&, const Outcome&) {
         // The text says 00042 while s3 still holds 12345, so this shows that the name follows the
         // line's digits. The folder before the last slash is left unchecked.
         const std::string name = playbackEngine.pendingRequest.fileName;
         EXPECT_EQ(name.substr(name.rfind('/')), "/v00042.wav");
         EXPECT_EQ(playbackEngine.pendingRequest.voiceId, 0u);
     }},
    {"TextSound", SiteTextSound, [](Registers&) {}, bit(T0) | bit(T4) | bit(T5),
     [](const Outcome&, const Outcome& hooked) { EXPECT_EQ(hooked.after[T0], 100u); }},
    {"TextSoundMuted", SiteTextSound,
     [](Registers&) {
         settings.DisableDialogTextSE.set(1);
         dialogState.voiceActive.set(1);
     },
     bit(T0) | bit(T4) | bit(T5), [](const Outcome&, const Outcome& hooked) { EXPECT_EQ(hooked.after[T0], 0u); }},
    {"DialogSwitch", SiteDialogSwitch, [](Registers&) { dialogState.voiceActive.set(1); },
     bit(T4) | bit(T5) | CallClobbered,
     [](const Outcome& own, const Outcome& hooked) {
         expectSoundRoutineEntered(own, hooked, 100);
         EXPECT_EQ(hooked.after[V0], own.after[V0]) << "the routine's result reaches the game";
         EXPECT_EQ(dialogState.voiceActive.get(), 0u) << "the part after the routine ran";
     }},
    {"DialogSwitchMuted", SiteDialogSwitch,
     [](Registers&) {
         settings.DisableDialogSwitchSE.set(1);
         dialogState.voiceActive.set(1);
     },
     bit(T4) | bit(T5) | CallClobbered,
     [](const Outcome& own, const Outcome& hooked) {
         expectSoundRoutineEntered(own, hooked, 0);
         // Unlike at volume 100, the result is not compared with the own run's v0 but with the a0
         // the routine was entered with.
         EXPECT_EQ(hooked.after[V0], own.routine[A0]) << "the routine's result reaches the game";
     }},
    {"ScriptCommand", SiteScriptCommand, [](Registers& r) { r[V1] = 0x55; }, bit(V1),
     [](const Outcome& own, const Outcome& hooked) {
         EXPECT_EQ(hooked.after[V1], own.after[V1]);
         // 0x55 * 8 = 0x2A8, added to the pattern's v0 of 0x5A020202, gives 0x5A0204AA.
         EXPECT_EQ(hooked.after[V1], 0x55u * 8 + gamePattern()[V0]);
         EXPECT_EQ(dialogState.dialogKind.get(), 0x55u);
     }},
    {"TextCharacter", SiteTextCharacter,
     [](Registers& r) {
         // v0 is 0 here and 1 in TextControlByte; the two cases cover the taken and the untaken
         // branch, told apart by after[K0].
         r[V0] = 0;
         r[V1] = 'A';
         dialogState.dialogKind.set(0x55);
     },
     bit(V0),
     [](const Outcome&, const Outcome& hooked) {
         EXPECT_EQ(hooked.after[V0], 0x23u);
         EXPECT_EQ(hooked.after[K0], 1u) << "continues at the branch target";
         EXPECT_EQ(dialogState.charCount.get(), 1u);
     }},
    {"TextControlByte", SiteTextCharacter,
     [](Registers& r) {
         r[V0] = 1;
         r[V1] = PageEndByte;
         dialogState.dialogKind.set(0x55);
     },
     bit(V0),
     [](const Outcome&, const Outcome& hooked) {
         EXPECT_EQ(hooked.after[V0], 0x23u);
         EXPECT_EQ(hooked.after[K0], 0u) << "continues after the delay slot";
         EXPECT_EQ(dialogState.autoAdvanceArmed.get(), 1u);
     }},
    {"ControllerRead", SiteController, [](Registers& r) { buttons(r, ButtonCross); },
     bit(A0) | bit(A2) | bit(V1) | CallClobbered,
     [](const Outcome&, const Outcome& hooked) {
         EXPECT_EQ(hooked.after[A0], ButtonCross);
         EXPECT_EQ(hooked.after[A2], ButtonCross);
         EXPECT_EQ(hooked.after[V1], 0x77u);
     }},
    {"ControllerPressesCircle", SiteController,
     [](Registers& r) {
         buttons(r, ButtonCross);
         // Auto play and an armed advance together, with both deadlines left at 0 by resetPlugin,
         // lead to the added Circle press.
         settings.AutoPlay.set(2);
         dialogState.autoAdvanceArmed.set(1);
     },
     bit(A0) | bit(A2) | bit(V1) | CallClobbered,
     [](const Outcome&, const Outcome& hooked) {
         EXPECT_EQ(*guest<uint32_t>(GameStack + 4), ButtonCross | ButtonCircle) << "the game's own button word";
         EXPECT_EQ(hooked.after[A0], ButtonCross | ButtonCircle);
         EXPECT_EQ(hooked.after[A2], ButtonCross | ButtonCircle);
         EXPECT_EQ(hooked.after[V1], 0x77u);
     }},
    {"TickCounter", SiteTickCounter, [](Registers& r) { r[A0] = GameStructure; }, bit(A1) | bit(T4),
     [](const Outcome&, const Outcome& hooked) {
         EXPECT_EQ(hooked.after[A1], 0u);
         EXPECT_EQ(tickCounterAddress.get(), GameStructure + tickCounterOffset.get());
     }},
    {"DialogClose", SiteDialogClose, [](Registers&) { dialogState.dialogKind.set(0x55); }, bit(V0) | bit(S0),
     [](const Outcome& own, const Outcome& hooked) {
         EXPECT_EQ(hooked.after[V0], own.after[V0]);
         EXPECT_EQ(dialogState.dialogKind.get(), 0u);
     }},
    {"Frame", SiteFrame, [](Registers&) {}, range(A1, A3) | range(T0, T3),
     [](const Outcome& own, const Outcome& hooked) {
         EXPECT_EQ(hooked.routine[K0], uint32_t(SiteFrame)) << "the game's frame routine ran";
         EXPECT_EQ(hooked.routine[Ra], own.routine[Ra]) << "entered with the game's return address";
         expectSameExcept(hooked.routine, own.routine, range(A1, A3) | range(T0, T3), "entering the frame routine");
     }},
};

void PrintTo(const SiteCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const GameCase* game, std::ostream* out) { *out << (game->game == Game::Zero ? "zero" : "ao"); }

class HookEntries : public ::testing::TestWithParam<std::tuple<const GameCase*, SiteCase>> {};

TEST_P(HookEntries, LeaveTheGameWhatTheSiteContractSays) {
    const GameCase& game = *std::get<0>(GetParam());
    const SiteCase& c = std::get<1>(GetParam());
    const uint32_t site = siteAddress(game, c.site);
    // Loaded once for both runs: the first needs the unpatched words, and installPatches then
    // rewrites them in place. Whatever the first run left in the game's memory stays, so prepare
    // has to write the memory its case depends on again.
    loadGameCode(game);
    // The cleared region holds 0, which is a NOP on MIPS; without this check a site outside the
    // loaded pieces would run through NOPs instead of failing clearly.
    ASSERT_NE(*guest<uint32_t>(site), 0u) << "the stand-in has no code at the site";

    resetPlugin(game.game);
    Registers before = gamePattern();
    c.prepare(before);
    const Outcome own = runGame(game, c.site, before);

    resetPlugin(game.game);
    before = gamePattern();
    c.prepare(before);
    installPatches();
    // Stops if the site was not rewritten, as the second run would then merely repeat the first.
    // The unmasked shift fits the 26-bit field for entry addresses below 0x10000000.
    ASSERT_EQ(*guest<uint32_t>(site), OpcodeJal | (sys::hookEntryAddress(c.site) >> 2));
    const Outcome hooked = runGame(game, c.site, before);

    expectSameExcept(hooked.after, own.after, c.mayChange, "back in the game");
    EXPECT_EQ(hooked.after[K0], own.after[K0]) << "the game goes on on its own path";
    const bool calledRoutine = c.site == SiteDialogSwitch || c.site == SiteFrame;
    // JAL links to the instruction behind its delay slot, site + 8. After a taken branch ra must
    // equal the branch target instead, 0x088F4B4C for zero. At the two sites that call a routine,
    // ra has to match the own run.
    const uint32_t resumed = hooked.after[K0] == 1 ? game.characterPath : site + 8;
    EXPECT_EQ(hooked.after[Ra], calledRoutine ? own.after[Ra] : resumed) << "ra is the patched JAL's link";
    c.expect(own, hooked);
}

// Gives names such as zero_DialogSwitch. Googletest accepts letters, digits and underscores here
// and needs the names to be unique.
std::string caseName(const ::testing::TestParamInfo<std::tuple<const GameCase*, SiteCase>>& info) {
    return std::string(std::get<0>(info.param)->game == Game::Zero ? "zero_" : "ao_") + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Sites, HookEntries,
                         ::testing::Combine(::testing::Values(&zeroGame, &aoGame), ::testing::ValuesIn(siteCases)),
                         caseName);

// ao's own voice: with DisableOriginalVoice the call at site 8 is a no-op and its routine is
// never entered; the delay slot's instruction still runs.
TEST(OriginalVoiceSite, NoOpKeepsTheGameOutOfItsVoiceRoutine) {
    const int site = SiteOriginalVoice;
    loadGameCode(aoGame);
    resetPlugin(Game::Ao);
    const Outcome own = runGame(aoGame, site, gamePattern());
    // Makes sure that the unpatched site does enter its routine; otherwise the check for 0 below
    // would mean nothing.
    ASSERT_EQ(own.routine[K0], uint32_t(site));

    // Set before installPatches, since it is the patching that turns the call into a no-op.
    settings.DisableOriginalVoice.set(1);
    installPatches();
    const Outcome silenced = runGame(aoGame, site, gamePattern());
    EXPECT_EQ(silenced.routine[K0], 0u);
    expectSameExcept(silenced.after, own.after, bit(V0), "after the site");
    // a0 entered as 0x5A040404; finding s3's 0x5A131313 in it shows that the delay slot ran.
    EXPECT_EQ(silenced.after[A0], gamePattern()[S3]);
}

}  // namespace
