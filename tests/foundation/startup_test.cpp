/*
 * Runs the plug-in's start from the argument block to the chosen decoder and checks what it leaves
 * behind when it gives up on the way. The start reads the disc ID to pick the game, asks for the
 * game module's address, then takes the clip format from the voice pack or, failing that, from the
 * folders. The tests watch this through the shared globals gameContext and voicePack and through
 * counts of files, directories and memory blocks. A start that ends idle must not have created a
 * settings file, and module_stop has to release whatever was taken.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/game_context.h"
#include "firmware/stand_in.h"
#include "playback/voice_pack.h"
#include "sys/module_info.h"
#include "test_media.h"

using namespace parlando;
using testing_media::Machine;
using testing_media::packBytes;
using testing_media::wavClip;
using testing_media::writeFile;

namespace {

const char* const SettingsFile = "PSP/parlando/parlando.ini";

// The tag is the pack's own statement of its clip format; passing one that no decoder answers to
// lets a test reach the fallback to folders.
std::string oneClipPack(const char* tag) { return packBytes(tag, {{7, wavClip(1, 22050, std::vector<int16_t>(2000))}}); }

// No decoder chosen means the plug-in does nothing in the game, even if it still holds an open
// pack.
bool idle() { return gameContext.formatInit == nullptr; }

}  // namespace

TEST(StartUp, ArgumentBlockMustHoldANonNegativeUid) {
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    int32_t tooShort = Machine::GameModuleUid;
    // The variable holds a usable uid, so only the length can be the ground for refusal. Length 0
    // is left out because it is a form of its own: started with nothing.
    for (SceSize length = 1; length < 4; ++length) EXPECT_EQ(module_start(length, &tooShort), 0);
    int32_t negative = -1;
    EXPECT_EQ(module_start(4, &negative), 0);
    // Not one file was opened, so the block is judged before the disc ID is read. The return value
    // is 0 even so.
    EXPECT_EQ(standin::callCount(standin::FaultCall::IoOpen), 0u);
    EXPECT_FALSE(std::filesystem::exists(machine.onStick(SettingsFile)));
}

struct DiscCase {
    const char* discId;
    Game expected;
};

void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.discId; }


class DiscIdentity : public testing::TestWithParam<DiscCase> {};

TEST_P(DiscIdentity, ChoosesTheGameFromTheFirstTenBytes) {
    Machine machine(GetParam().discId);
    // Packs for both games are present, so the disc ID alone decides which one is used.
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    writeFile(machine.onStick("PSP/parlando/ao/voice.pak"), oneClipPack("wav"));
    EXPECT_EQ(machine.startPlugin(), 0);
    EXPECT_EQ(gameContext.game, GetParam().expected);
    // An unknown disc must stop the start before any pack is opened, although two lie ready.
    if (GetParam().expected == Game::None) {
        EXPECT_TRUE(idle());
        EXPECT_EQ(voicePack.file, 0);
    }
}

// The third form has more text behind the ID, which must not matter. "NPJH-5031" is one character
// short, and the lower-case ID shows that letters are compared exactly.
INSTANTIATE_TEST_SUITE_P(Forms, DiscIdentity,
                         testing::Values(DiscCase{"NPJH-50311", Game::Zero}, DiscCase{"NPJH-50473", Game::Ao},
                                         DiscCase{"NPJH-50311|0000|0001|G", Game::Zero},
                                         DiscCase{"NPJH-5031", Game::None}, DiscCase{"npjh-50311", Game::None},
                                         DiscCase{"ULJM-05500", Game::None}, DiscCase{"", Game::None}));

TEST(StartUp, ClipFolderPathsOfBothGames) {
    {
        // The inner scope destroys this Machine before the second one is set up with another disc.
        Machine machine("NPJH-50311");
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
        machine.startPlugin();
        EXPECT_STREQ(gameContext.clipFolder, "ms0:/PSP/parlando/zero/");
        // The length includes the closing slash but no terminator: "ms0:/" 5, "PSP/" 4,
        // "parlando/" 9 and "zero/" 5 make 23. With "ao/" it is 21.
        EXPECT_EQ(gameContext.clipFolderLength, 23u);
    }
    Machine machine("NPJH-50473");
    writeFile(machine.onStick("PSP/parlando/ao/voice.pak"), oneClipPack("wav"));
    machine.startPlugin();
    EXPECT_STREQ(gameContext.clipFolder, "ms0:/PSP/parlando/ao/");
    EXPECT_EQ(gameContext.clipFolderLength, 21u);
}

TEST(StartUp, MissingOrUnreadableDiscIdLeavesThePluginIdle) {
    Machine machine;
    // The disc's identity comes from this file. The pack is still in place, so the idle state can
    // only be due to the missing ID.
    std::filesystem::remove(machine.disc() / "UMD_DATA.BIN");
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    machine.startPlugin();
    EXPECT_EQ(gameContext.game, Game::None);
    EXPECT_TRUE(idle());
}

TEST(StartUp, ModuleQueryGivesGameBaseAndItsFailureStops) {
    {
        // An unusual base, so the value must come from the module query and not from a constant.
        Machine machine("NPJH-50311", 0x08805000);
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
        machine.startPlugin();
        EXPECT_EQ(gameContext.GameBase, 0x08805000u);
        EXPECT_FALSE(idle());
    }
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    // Without the module's address no patch can be placed, so the start must end here, before it
    // opens the pack or writes settings.
    standin::failCall(standin::FaultCall::QueryModule);
    machine.startPlugin();
    EXPECT_TRUE(idle());
    EXPECT_EQ(voicePack.file, 0);
    EXPECT_FALSE(std::filesystem::exists(machine.onStick(SettingsFile)));
}

TEST(StartUp, ThePackDecidesOverFolders) {
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    // An ogg folder competes with a pack tagged wav. Not a single directory is opened, so folders
    // are not even looked at once the pack has named a format.
    std::filesystem::create_directories(machine.onStick("PSP/parlando/zero/ogg"));
    machine.startPlugin();
    EXPECT_STREQ(gameContext.format, "wav");
    EXPECT_TRUE(packMode(voicePack));
    EXPECT_EQ(standin::callCount(standin::FaultCall::IoDopen), 0u);
}

TEST(StartUp, WithoutAPackTheFirstUsableFolderInTableOrderWins) {
    Machine machine;
    // The table has at3 and ogg before wav, so two probes must fail before this folder is reached.
    // The clip folder stored afterwards is the game's own and does not include "wav".
    std::filesystem::create_directories(machine.onStick("PSP/parlando/zero/wav"));
    machine.startPlugin();
    EXPECT_STREQ(gameContext.format, "wav");
    EXPECT_FALSE(packMode(voicePack));
    EXPECT_STREQ(gameContext.clipFolder, "ms0:/PSP/parlando/zero/");
    // The probe opens a directory only to see whether it is there and must close it again.
    EXPECT_EQ(standin::openDirectoryCount(), 0);
}

TEST(StartUp, AFolderThatOpensButDoesNotCloseIsNotUsed) {
    Machine machine;
    std::filesystem::create_directories(machine.onStick("PSP/parlando/zero/wav"));
    // The folder exists and opens, so a probe that ignored the result of the close would accept
    // it.
    standin::failCall(standin::FaultCall::IoDclose);
    machine.startPlugin();
    EXPECT_TRUE(idle());
}

TEST(StartUp, NoPackAndNoFolderStaysIdleWithoutSettingsFile) {
    Machine machine;
    machine.startPlugin();
    EXPECT_TRUE(idle());
    // The settings file is written only once a format has been found; until then the memory stick
    // stays unchanged.
    EXPECT_FALSE(std::filesystem::exists(machine.onStick(SettingsFile)));
}

TEST(StartUp, UnknownPackTagFallsBackToFoldersAndKeepsThePackOpen) {
    {
        Machine machine;
        // Tags are compared with their letter case, so "WAV" is unknown and the format comes from
        // the wav folder instead. The pack has been opened and indexed by then and stays that way.
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("WAV"));
        std::filesystem::create_directories(machine.onStick("PSP/parlando/zero/wav"));
        machine.startPlugin();
        EXPECT_STREQ(gameContext.format, "wav");
        EXPECT_NE(voicePack.file, 0);
        EXPECT_EQ(voicePack.loadedEntryCount, 1u);
    }
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("mp3"));
    machine.startPlugin();
    EXPECT_TRUE(idle());
    EXPECT_NE(voicePack.file, 0);
    EXPECT_FALSE(std::filesystem::exists(machine.onStick(SettingsFile)));
    // The plug-in is idle here but still owns the pack's file and index block. Stopping must
    // therefore go by what is held, not by whether a decoder was chosen.
    module_stop(0, nullptr);
    EXPECT_EQ(voicePack.file, 0);
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_TRUE(testing_media::pluginBlocks().empty());
}

TEST(StartUp, WritesTheDefaultSettingsFileWhenThereIsNone) {
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    machine.startPlugin();
    // The length of the default text that the settings tests compare byte for byte.
    EXPECT_EQ(testing_media::readFile(machine.onStick(SettingsFile)).size(), 222u);
}

TEST(StartUp, StopReleasesThePackAndItsBlockAndMayBeRepeated) {
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), oneClipPack("wav"));
    machine.startPlugin();
    // The one block is the pack's index; the stop has to free it along with the open file.
    ASSERT_EQ(testing_media::pluginBlocks().size(), 1u);
    EXPECT_EQ(module_stop(0, nullptr), 0);
    // The second call finds nothing left to release and must neither close nor free anything
    // again.
    EXPECT_EQ(module_stop(0, nullptr), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_TRUE(testing_media::pluginBlocks().empty());
}

TEST(StartUp, ModuleInformationRecord) {
    EXPECT_STREQ(module_info.name, "parlando");
    EXPECT_EQ(module_info.attributes, 0);
    // The minor number comes first in the array, so this is version 1.0.
    EXPECT_EQ(module_info.version[0], 0);  // minor
    EXPECT_EQ(module_info.version[1], 1);  // major
}
