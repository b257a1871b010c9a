// Start-up shows the banner and, with the PPSSPP setting, holds the work block until shutdown.
#include <gtest/gtest.h>

#include "firmware/stand_in.h"
#include "game/info_overlay.h"
#include "overlay_fixture.h"
#include "sys/module_info.h"
#include "test_media.h"

using namespace parlando;
using testing_media::Machine;

namespace {

// The pack holds one entry, numbered 7, whose clip is 2000 zero samples. At 22050 Hz that is about
// 0.09 seconds.
void writeUsablePack(const Machine& machine) {
    testing_media::writeFile(machine.onStick("PSP/parlando/zero/voice.pak"),
                             testing_media::packBytes("wav", {{7, testing_media::wavClip(1, 22050, std::vector<int16_t>(2000))}}));
}

bool hasBlock(const char* name) {
    for (const standin::MemoryBlock& block : standin::memoryBlocks())
        if (block.name == name) return true;
    return false;
}

}  // namespace

TEST(StartUpOverlay, ShowsTheBannerForTheFirst120Ticks) {
    Machine machine;
    writeUsablePack(machine);
    machine.startPlugin();
    EXPECT_EQ(infoOverlay.visible.get(), 1u);
    EXPECT_EQ(infoOverlay.expiryTick.get(), 120u);
    // The expected width is worked out from the same text, so a new version string in the banner
    // must be changed here too.
    EXPECT_EQ(infoOverlay.width.get(), overlaytest::expectedStrip("Parlando 0.5.1").width);
    // No parlando.ini was written here, so the setting is absent and no block may exist.
    EXPECT_FALSE(hasBlock("VBUFF"));
    module_stop(0, nullptr);
    EXPECT_EQ(infoOverlay.visible.get(), 0u);
    EXPECT_EQ(infoOverlay.expiryTick.get(), 0u);
}

TEST(StartUpOverlay, WorkBlockLivesFromStartUpToShutdown) {
    Machine machine;
    writeUsablePack(machine);
    // The setting has to be on the stick before startPlugin, because the block is expected as soon
    // as that returns.
    testing_media::writeFile(machine.onStick("PSP/parlando/parlando.ini"), "PPSSPP = 1\r\n");
    machine.startPlugin();
    EXPECT_TRUE(hasBlock("VBUFF"));
    EXPECT_NE(infoOverlay.workBlock, nullptr);
    module_stop(0, nullptr);
    EXPECT_FALSE(hasBlock("VBUFF"));
    // The pointer must be cleared along with the block, or it would still point at freed memory.
    EXPECT_EQ(infoOverlay.workBlock, nullptr);
}

TEST(StartUpOverlay, AnIdleStartShowsNothing) {
    Machine machine("NPJH-99999");
    // The pack is written as in the other tests, so the disc ID is what sets this start apart.
    writeUsablePack(machine);
    machine.startPlugin();
    EXPECT_EQ(infoOverlay.visible.get(), 0u);
    module_stop(0, nullptr);
}
