// The plug-in started the ways the loaders start it: with the game module's uid, with nothing
// once the game's module is loaded (PPSSPP), and with its own path before the game's module
// exists (the custom firmwares), the game then loaded above the plug-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/game_context.h"
#include "core/start_argument.h"
#include "firmware/stand_in.h"
#include "game/game_module.h"
#include "game/hook_table.h"
#include "game/supported_games.h"
#include "playback/voice_pack.h"
#include "sys/desktop/hook_entries.h"
#include "sys/hook_entries.h"
#include "sys/module_info.h"
#include "test_media.h"

using namespace parlando;
using testing_media::Machine;
using testing_media::packBytes;
using testing_media::wavClip;
using testing_media::writeFile;

namespace {

namespace fs = std::filesystem;

// Relative to the root of a storage device: most tests look for it on the memory stick, the last
// one in the internal storage's folder as well.
constexpr const char* SettingsFile = "PSP/parlando/parlando.ini";
constexpr const char* OwnPath = "ms0:/SEPLUGINS/parlando.prx";
// Differs from LinkBase, so a site address computed without the module's real base shows up as a
// failed comparison.
constexpr uint32_t RelocatedBase = 0x08A40000;
constexpr standin::Nanoseconds Millisecond = 1'000'000;

// The clip is 2000 mono samples, 4044 bytes with its 44-byte header, and its tag names the wav
// decoder.
std::string oneClipPack() { return packBytes("wav", {{7, wavClip(1, 22050, std::vector<int16_t>(2000))}}); }

// A start that gives up, or has not found its game yet, leaves the decoder choice empty; a null
// formatInit is therefore the sign that nothing was taken over.
bool idle() { return gameContext.formatInit == nullptr; }

// Goes through the real entry point module_start. The uid and the path are both handed over in
// every case, and the form tells which of them the plug-in gets to see.
int start(standin::PluginStart form, const std::string& path = OwnPath) {
    return standin::startPluginModule(module_start, form, Machine::GameModuleUid, path);
}

// Moves the simulated clock on from its present value. The plug-in's wait thread does its work in
// such steps, so a test that starts before the game must call this before it looks for results.
void passTime(standin::Nanoseconds span) { standin::advanceClockTo(standin::clockNow() + span); }

// Keeps two outcomes apart: an empty result means no such thread exists, while Ended means it ran
// out but has not been removed yet. A bare EXPECT_FALSE on the result therefore checks for
// absence, not for a state.
std::optional<standin::ThreadState> waitThreadState() {
    for (const standin::ThreadInfo& thread : standin::pluginThreads())
        if (thread.name == "waitThread") return thread.state;
    return std::nullopt;
}

// Any title but Ao gives the layout of Zero, Game::None included.
game::GameModule layout(Game title, uint32_t base) {
    return game::layOutGameModule(title == Game::Ao ? game::Title::Ao : game::Title::Zero, base);
}

// Each site's word and the word after it.
std::vector<std::pair<uint32_t, uint32_t>> siteWords(const game::GameModule& module) {
    // Taken before and after a start, two of these lists compare equal only if no patch touched a
    // site. The second word is included because on MIPS the instruction behind a jump belongs to
    // it as its delay slot and may be replaced too.
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (uint32_t site : module.site)
        if (site != 0) words.emplace_back(standin::guestLoadWord(site), standin::guestLoadWord(site + 4));
    return words;
}

// Decodes the word at each site as a MIPS jal: the top six bits must be 3, and the low 26 bits
// times four are the target. For example 0x0E000100 has 3 on top and 0x02000100 below, which gives
// the address 0x08000400. SiteOriginalVoice and sites with address 0 are passed over, so true says
// nothing about those.
bool sitesCallThePlugin(const game::GameModule& module) {
    for (int i = 0; i < game::SiteCount; ++i) {
        if (module.site[i] == 0 || i == SiteOriginalVoice) continue;
        const uint32_t word = standin::guestLoadWord(module.site[i]);
        if (word >> 26 != 3 || ((word & 0x03FFFFFF) << 2) != sys::hookEntryAddress(i)) return false;
    }
    return true;
}

TEST(StartArgument, FormsOfTheBlock) {
    struct Case {
        std::string bytes;
        StartForm form;
        Storage storage;
    };
    // To count as a path, a block must end in a NUL, hold no other NUL and name something behind
    // the device. Failing that, four bytes or more are read as a uid, even when the size is not
    // exactly four, and a negative uid or a shorter block is unusable. Only ef0, in either letter
    // case, selects the internal storage; host0 falls to the memory stick.
    const Case cases[] = {
        {std::string("ms0:/SEPLUGINS/parlando.prx") + '\0', StartForm::OwnPath, Storage::MemoryStick},
        {std::string("ef0:/SEPLUGINS/parlando.prx") + '\0', StartForm::OwnPath, Storage::Internal},
        {std::string("EF0:/seplugins/PARLANDO.PRX") + '\0', StartForm::OwnPath, Storage::Internal},
        {std::string("host0:/parlando.prx") + '\0', StartForm::OwnPath, Storage::MemoryStick},
        {"ms0:", StartForm::GameUid, Storage::MemoryStick},  // no NUL: the uid 0x3A30736D
        {std::string("ms0:/a\0b", 8) + '\0', StartForm::GameUid, Storage::MemoryStick},
        {std::string("ms0:") + '\0', StartForm::GameUid, Storage::MemoryStick},  // a device, no path
        {std::string("\xA1\x04\0\0", 4), StartForm::GameUid, Storage::MemoryStick},
        {std::string("\xff\xff\xff\xff", 4), StartForm::Unusable, Storage::MemoryStick},
        {std::string("a:b") + '\0', StartForm::GameUid, Storage::MemoryStick},  // a UID's size
        {std::string("ab") + '\0', StartForm::Unusable, Storage::MemoryStick},
    };
    for (const Case& c : cases) {
        // The size counts the NUL appended in the table but not the terminator std::string keeps
        // for itself, which is how the "ms0:" row stays a block without a NUL.
        const StartArgument argument = readStartArgument(SceSize(c.bytes.size()), c.bytes.data());
        EXPECT_EQ(argument.form, c.form) << c.bytes;
        EXPECT_EQ(argument.storage, c.storage) << c.bytes;
    }
    // Little-endian reading of the four characters: 'm' 0x6D is the lowest byte, then 's' 0x73,
    // '0' 0x30 and ':' 0x3A on top.
    EXPECT_EQ(readStartArgument(4, "ms0:").gameModule, 0x3A30736D);
    // A null block is no error when its size is 0, but a size of 4 without a block is; in neither
    // case may the pointer be followed.
    EXPECT_EQ(readStartArgument(0, nullptr).form, StartForm::Nothing);
    EXPECT_EQ(readStartArgument(4, nullptr).form, StartForm::Unusable);
}

// Every form patches the game, relocated or not; only the path waits for it.
TEST(LoaderStart, EachFormPatchesTheGame) {
    for (standin::PluginStart form : {standin::PluginStart::GameUid, standin::PluginStart::Nothing,
                                      standin::PluginStart::OwnPath}) {
        for (uint32_t base : {LinkBase, RelocatedBase}) {
            // Built anew for each pass with the game already loaded at the given base, so no
            // patched word carries over from the pass before.
            Machine machine("NPJH-50473", base);
            writeFile(machine.onStick("PSP/parlando/ao/voice.pak"), oneClipPack());
            EXPECT_EQ(start(form), 0);
            EXPECT_FALSE(idle());
            EXPECT_EQ(gameContext.GameBase, base);
            // No time is passed after start(), so the sites must already be patched when it
            // returns.
            EXPECT_TRUE(sitesCallThePlugin(layout(Game::Ao, base)));
            EXPECT_FALSE(waitThreadState()) << "a thread waits for a game that is there";
        }
    }
}

TEST(LoaderStart, OwnPathBeforeTheGameWaitsAndTakesNothingUntilItIsLoaded) {
    // The last argument keeps the game's module out until loadGame() is called; the disc is
    // readable from the beginning.
    Machine machine("NPJH-50311", RelocatedBase, false);
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack());
    EXPECT_EQ(start(standin::PluginStart::OwnPath), 0);
    passTime(500 * Millisecond);
    EXPECT_EQ(waitThreadState(), standin::ThreadState::Waiting);
    // While it waits the plug-in holds no memory block and no open file, and it has not even
    // looked for the voice pack lying ready on the stick.
    EXPECT_TRUE(standin::memoryBlocks().empty());
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_EQ(standin::callCount(standin::FaultCall::IoOpen), 1u) << "only the disc ID is read";
    EXPECT_FALSE(fs::exists(machine.onStick(SettingsFile)));

    machine.loadGame();
    // Ten milliseconds are the most the thread may take to notice the game and patch it.
    passTime(10 * Millisecond);
    EXPECT_FALSE(idle());
    EXPECT_EQ(gameContext.GameBase, RelocatedBase);
    EXPECT_TRUE(sitesCallThePlugin(layout(Game::Zero, RelocatedBase)));
    EXPECT_TRUE(fs::exists(machine.onStick(SettingsFile)));
    // The finished thread is still listed here; it takes module_stop to remove it, as the last
    // check shows.
    EXPECT_EQ(waitThreadState(), standin::ThreadState::Ended);
    EXPECT_EQ(module_stop(0, nullptr), 0);
    EXPECT_FALSE(waitThreadState());
}

TEST(LoaderStart, WithoutAGameTheWaitEndsAfterAMinuteHavingWrittenNothing) {
    Machine machine("NPJH-50311", RelocatedBase, false);
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack());
    start(standin::PluginStart::OwnPath);
    // The two steps close in on the limit from both sides: at 59 seconds the thread must still
    // wait, at 61 it must have ended.
    passTime(59'000 * Millisecond);
    EXPECT_EQ(waitThreadState(), standin::ThreadState::Waiting);
    passTime(2'000 * Millisecond);
    EXPECT_EQ(waitThreadState(), standin::ThreadState::Ended);
    machine.loadGame();
    // Can be read only now, since the game's words are in memory only after loadGame(). The later
    // comparison shows that a game arriving after the wait has ended stays untouched.
    const auto linked = siteWords(layout(Game::Zero, RelocatedBase));
    passTime(100 * Millisecond);
    EXPECT_TRUE(idle());
    EXPECT_EQ(siteWords(layout(Game::Zero, RelocatedBase)), linked);
    EXPECT_EQ(module_stop(0, nullptr), 0);
    EXPECT_FALSE(waitThreadState());
    EXPECT_FALSE(fs::exists(machine.onStick(SettingsFile)));
}

TEST(LoaderStart, StopWhileWaitingEndsTheWaitAtOnce) {
    Machine machine("NPJH-50311", RelocatedBase, false);
    // Started with nothing, the plug-in waits just as it does with its own path.
    start(standin::PluginStart::Nothing);
    passTime(1'000 * Millisecond);
    const standin::Nanoseconds stopped = standin::clockNow();
    EXPECT_EQ(module_stop(0, nullptr), 0);
    // Measured on the simulated clock: a stop that let the wait run to its limit would show up as
    // nearly a minute. The thread must also be gone afterwards, not merely ended.
    EXPECT_LE(standin::clockNow() - stopped, 5 * Millisecond);
    EXPECT_FALSE(waitThreadState());
    EXPECT_TRUE(standin::memoryBlocks().empty());
}

TEST(LoaderStart, AGameDiscOtherThanTheTwoStartsNoWait) {
    Machine machine("ULJM-05500", RelocatedBase, false);
    start(standin::PluginStart::OwnPath);
    // Unlike a wait that ran out, which leaves an ended thread behind, this start must not create
    // one at all.
    EXPECT_FALSE(waitThreadState());
}

// The plug-in loaded first lies at the link address itself: its own module, even holding code
// like the game's there, and modules no user code may read are never taken for the game's.
TEST(LoaderStart, NeitherItsOwnNorAKernelModuleIsTheGame) {
    // The user pass registers the code under the plug-in's own uid. The kernel pass uses the uid
    // the game would have, so there only the attribute can rule the module out.
    for (uint16_t attribute : {standin::UserModule, standin::KernelModule}) {
        Machine machine("NPJH-50311", LinkBase, false);
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack());
        // With genuine game code at the link address, a search that compares code words alone
        // would be satisfied; the refusal has to come from whose module it is.
        game::writeGameModule(layout(Game::Zero, LinkBase));
        const bool own = attribute == standin::UserModule;
        standin::registerModule(own ? Machine::PluginModuleUid : Machine::GameModuleUid, LinkBase,
                                sys::PluginCodeBase + sys::PluginCodeSize - LinkBase, own ? "parlando" : "kernel",
                                attribute);
        const auto linked = siteWords(layout(Game::Zero, LinkBase));
        start(standin::PluginStart::Nothing);
        // Ten times what the plug-in needs above to find a game that was loaded, so an idle result
        // is not just a search that has not run yet.
        passTime(100 * Millisecond);
        EXPECT_TRUE(idle());
        EXPECT_EQ(siteWords(layout(Game::Zero, LinkBase)), linked);
        EXPECT_FALSE(fs::exists(machine.onStick(SettingsFile)));
        // The wait would go on for up to a minute, so it is ended before this pass's Machine is
        // destroyed.
        module_stop(0, nullptr);
    }
}

// One site that does not hold what its patch replaces (an updated game, or one patched
// already) leaves every site as linked, whichever way the plug-in was started.
TEST(LoaderStart, AnAlteredSiteLeavesTheGameAsLinked) {
    constexpr uint32_t Nop = 0, AddU = 0x00851021, Jal = 0x0E000100;
    // One site is altered at a time, and each replacement is a valid MIPS instruction. The plug-in
    // has to compare every such site with what it expects before it writes the first patch;
    // checking and patching site by site would leave a half-patched game.
    const struct {
        int site;
        uint32_t word;
    } alterations[] = {{SiteVoiceCode, Jal}, {SiteDialogSwitch, AddU}, {SiteScriptCommand, 0x03E00008 /* jr ra */},
                       {SiteTextCharacter, Nop}, {SiteController, 0x1000FFFF /* b */}, {SiteFrame, Nop}};
    for (const auto& alteration : alterations) {
        for (standin::PluginStart form : {standin::PluginStart::GameUid, standin::PluginStart::Nothing,
                                          standin::PluginStart::OwnPath}) {
            Machine machine("NPJH-50473", RelocatedBase);
            writeFile(machine.onStick("PSP/parlando/ao/voice.pak"), oneClipPack());
            // A single line, so that writing the settings out in their full form would change the
            // text compared below.
            writeFile(machine.onStick(SettingsFile), "DisableOriginalVoice = 1\n");
            const game::GameModule module = layout(Game::Ao, RelocatedBase);
            standin::guestStoreWord(module.site[alteration.site], alteration.word);
            // Recorded after the alteration, so the comparison expects the altered word to survive
            // as well.
            const auto linked = siteWords(module);
            start(form);
            // Covers a patch made later by a thread as well as one made inside module_start.
            passTime(100 * Millisecond);
            EXPECT_TRUE(idle()) << "site " << alteration.site;
            EXPECT_EQ(siteWords(module), linked) << "site " << alteration.site;
            EXPECT_EQ(testing_media::readFile(machine.onStick(SettingsFile)), "DisableOriginalVoice = 1\n");
            EXPECT_TRUE(testing_media::pluginBlocks().empty());
        }
    }
}

// The PSP Go's internal storage: started from "ef0:", the plug-in keeps everything there.
TEST(LoaderStart, StartedFromInternalStorageUsesIt) {
    Machine machine("NPJH-50311", RelocatedBase, false);
    const fs::path internal = machine.memoryStick().parent_path() / "ef0";
    // The two devices are set up differently: a loose wav folder here, a pack on the memory stick.
    // Since a pack takes precedence over folders, a look at the wrong device would open that pack
    // and leave voicePack.file set.
    fs::create_directories(internal / "PSP/parlando/zero/wav");
    standin::mountFolder("ef0", internal.string(), false);
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack());
    start(standin::PluginStart::OwnPath, "ef0:/SEPLUGINS/parlando.prx");
    machine.loadGame();
    passTime(10 * Millisecond);
    // Both devices would yield "wav", so this alone proves little; the folder path and the
    // unopened pack tell them apart.
    EXPECT_STREQ(gameContext.format, "wav");
    EXPECT_STREQ(gameContext.clipFolder, "ef0:/PSP/parlando/zero/");
    EXPECT_EQ(voicePack.file, 0) << "the memory stick's pack was opened";
    EXPECT_TRUE(fs::exists(internal / SettingsFile));
    EXPECT_FALSE(fs::exists(machine.onStick(SettingsFile)));
}

}  // namespace
