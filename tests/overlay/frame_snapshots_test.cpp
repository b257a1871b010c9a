// Frame buffers saved as PNG: the picture read back, and when a run saves one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "firmware/stand_in.h"
#include "game/info_overlay.h"
#include "overlay_fixture.h"
#include "snapshots/frame_png.h"
#include "snapshots/frame_snapshots.h"
#include "test_media.h"

using namespace parlando;
using namespace overlaytest;
namespace fs = std::filesystem;

namespace {

// A 5-bit level spread over 0-255: black stays 0, full stays 255, steps within one of exact.
bool showsLevel(uint8_t shown, uint32_t level5) {
    // Scales by 255/31 and rounds to nearest: level 16 gives (4080 + 15) / 31 = 132, so 131 to 133
    // pass. The margin leaves room for other ways of widening 5 bits to 8.
    const int exact = int(level5 * 255 + 15) / 31;
    return shown == exact || shown == exact + 1 || shown == exact - 1;
}

// Starts each test with a message that is due and a tick at which it may be drawn.
class Snapshots : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // The message is set while the tick is still 0, so it expires at 120, well after the
        // frames used here.
        showOverlayText(120, "Volume: 7");
        setTick(10);
    }
    testing_media::TempFolder folder_;
};

}  // namespace

TEST_F(Snapshots, PictureIsTheVisibleScreenInRgb) {
    const std::vector<uint16_t> painted = paintFrameBuffers();
    const fs::path path = folder_.path() / "screen.png";
    // The second buffer is saved, not the first, so a picture taken from a fixed address would not
    // match.
    ASSERT_TRUE(host::saveFrameBufferPng(FrameBuffers[1], path));
    const Picture picture = readPng(path);
    ASSERT_EQ(picture.width, 480u);
    ASSERT_EQ(picture.height, 272u);
    // Both buffers lie one after the other in the vector, so the second starts 512 * 272 pixels
    // in.
    const uint16_t* second = painted.data() + FrameWidth * FrameHeight;
    for (uint32_t y = 0; y < 272; ++y) {
        for (uint32_t x = 0; x < 480; ++x) {
            // Rows are 512 pixels apart in memory but 480 wide in the picture; columns 480-511 are
            // never seen and must not reach the file.
            const uint16_t pixel = second[y * FrameWidth + x];
            const uint8_t* rgb = &picture.rgb[(y * 480 + x) * 3];
            // Red is in the lowest five bits, then green, then blue. The top bit is no part of the
            // colour and is ignored.
            ASSERT_TRUE(showsLevel(rgb[0], pixel & 31)) << x << "," << y;
            ASSERT_TRUE(showsLevel(rgb[1], pixel >> 5 & 31)) << x << "," << y;
            ASSERT_TRUE(showsLevel(rgb[2], pixel >> 10 & 31)) << x << "," << y;
        }
    }
}

TEST_F(Snapshots, SavedWhenTheStripChangesAndAtChosenTicks) {
    host::FrameSnapshots snapshots({folder_.path(), {13}, true});
    struct Frame {
        uint32_t tick;
        bool hookDraws;
        const char* newMessage;
        bool changed, shown, saved;
    };
    // At tick 15 the buffers still hold the strip and its visible flag is still 1. The outcome
    // must say it is gone all the same, because no draw was made for that frame.
    const Frame frames[] = {
        {9, true, nullptr, false, false, false},        // too early to draw
        {10, true, nullptr, true, true, true},          // the strip appears
        {11, true, nullptr, false, true, false},
        {12, true, "Volume: 8", true, true, true},      // a new message
        {13, true, nullptr, false, true, true},         // a chosen tick
        {14, true, "Volume: 8", false, true, false},    // the same picture again
        {15, false, nullptr, true, false, true},        // the strip is gone
        {16, false, nullptr, false, false, false},
    };
    for (const Frame& f : frames) {
        // The order is that of a frame: the tick moves, a message may arrive, the strip is drawn,
        // and only then is the frame looked at. Looking before the draw would report the strip one
        // frame late.
        setTick(f.tick);
        if (f.newMessage != nullptr) showOverlayText(120, f.newMessage);
        if (f.hookDraws && infoOverlay.visible.get() != 0) drawOverlay();
        // The displayed buffer alternates as in a game with two buffers. The strip is drawn into
        // both, so either one holds it.
        const host::FrameOutcome outcome = snapshots.afterFrame(f.tick, FrameBuffers[f.tick % 2]);
        EXPECT_EQ(outcome.stripChanged, f.changed) << f.tick;
        EXPECT_EQ(outcome.stripShown, f.shown) << f.tick;
        EXPECT_EQ(outcome.stripWidth, f.shown ? infoOverlay.width.get() : 0u) << f.tick;
        EXPECT_EQ(!outcome.saved.empty(), f.saved) << f.tick;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
    // A directory is listed in no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000010.png", "frame-000012.png", "frame-000013.png",
                                               "frame-000015.png"}));
    // The saved picture holds the strip: a pixel of the first glyph.
    const Picture picture = readPng(folder_.path() / "frame-000012.png");
    ASSERT_EQ(picture.width, 480u);
    const uint16_t inked = expectedStrip("Volume: 8").at(7, 2);
    // The buffers were never painted here and are black, so a black pixel would match even if the
    // strip were missing.
    ASSERT_NE(inked & 31, 0) << "a pixel of the glyph, not of the background";
    EXPECT_TRUE(showsLevel(picture.rgb[(7 * 480 + 2) * 3], inked & 31));
}

TEST_F(Snapshots, AFailedWriteLeavesNoFile) {
    // The folder is never created, so the write at chosen tick 10 must fail. The throw may not
    // leave the folder behind.
    const fs::path missing = folder_.path() / "missing";
    host::FrameSnapshots snapshots({missing, {10}, false});
    EXPECT_THROW(snapshots.afterFrame(10, FrameBuffers[0]), std::runtime_error);
    EXPECT_FALSE(fs::exists(missing));
    // An address that is not mapped is reported by the return value instead of an exception, and
    // again no file is left.
    EXPECT_FALSE(host::saveFrameBufferPng(0x10000000, folder_.path() / "unmapped.png"));
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}
