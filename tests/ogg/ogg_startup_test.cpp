/*
 * Runs game detection and then the clip format choice on a disc and a stick that each test lays
 * out, and checks the result in the shared gameContext and voicePack. The fixture mounts disc0
 * next to the stick's ms0, so a test only adds folders or a pack before it calls choose.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/game_context.h"
#include "core/startup.h"
#include "firmware/stand_in.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack.h"

using namespace parlando;
using namespace ogg_test;

namespace {

// The game "zero" in the drive and the stick prepared by the test; start-up's format choice.
class OggStartUp : public testing::Test {
protected:
    Stick stick;
    void SetUp() override {
        fs::create_directories(stick.root() / "disc0");
        std::ofstream(stick.root() / "disc0/UMD_DATA.BIN") << "NPJH-50311|0000|0001|G";
        standin::mountFolder("disc0", (stick.root() / "disc0").string(), true);
        fs::create_directories(stick.root() / "PSP/parlando/zero");
    }
    // voicePack outlives the test, so it is closed here, before the Stick member's destructor
    // resets the firmware.
    void TearDown() override { closeVoicePack(&voicePack); }
    bool choose() { return detectGame() && chooseClipFormat(); }
    void folder(const char* name) { fs::create_directories(stick.root() / "PSP/parlando/zero" / name); }
};

// The wav folder is there to lose: the pack's tag has to win over it.
TEST_F(OggStartUp, PackTaggedOggSelectsTheOggRow) {
    folder("wav");
    stick.put("PSP/parlando/zero/voice.pak", buildPack("ogg", {readFile(fixture("mono_22050"))}).bytes);
    ASSERT_TRUE(choose());
    EXPECT_STREQ(gameContext.format, "ogg");
    EXPECT_EQ(gameContext.formatInit, initOggDecoder);
    EXPECT_TRUE(packMode(voicePack));
}

TEST_F(OggStartUp, LooseOggFolderIsChosenBeforeAWavFolder) {
    folder("wav");
    folder("ogg");
    ASSERT_TRUE(choose());
    EXPECT_STREQ(gameContext.format, "ogg");
    EXPECT_EQ(gameContext.formatInit, initOggDecoder);
    EXPECT_FALSE(packMode(voicePack));
}

}  // namespace
