// Frame buffers saved as PNG: the picture read back, and when a run saves one.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "frame_png.h"
#include "frame_snapshots.h"
#include "game/info_overlay.h"
#include "overlay_fixture.h"
#include "stand_in.h"
#include "test_media.h"

using namespace parlando;
using namespace overlaytest;
namespace fs = std::filesystem;

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture readPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

// A 5-bit level spread over 0-255: black stays 0, full stays 255, steps within one of exact.
bool showsLevel(uint8_t shown, uint32_t level5) {
    const int exact = int(level5 * 255 + 15) / 31;
    return shown == exact || shown == exact + 1 || shown == exact - 1;
}

class Snapshots : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        showOverlayText(120, "Volume: 7");
        setTick(10);
    }
    testing_media::TempFolder folder_;
};

}  // namespace

TEST_F(Snapshots, PictureIsTheVisibleScreenInRgb) {
    const std::vector<uint16_t> painted = paintFrameBuffers();
    const fs::path path = folder_.path() / "screen.png";
    ASSERT_TRUE(host::saveFrameBufferPng(FrameBuffers[1], path));
    const Picture picture = readPng(path);
    ASSERT_EQ(picture.width, 480u);
    ASSERT_EQ(picture.height, 272u);
    const uint16_t* second = painted.data() + FrameWidth * FrameHeight;
    for (uint32_t y = 0; y < 272; ++y) {
        for (uint32_t x = 0; x < 480; ++x) {
            const uint16_t pixel = second[y * FrameWidth + x];
            const uint8_t* rgb = &picture.rgb[(y * 480 + x) * 3];
            ASSERT_TRUE(showsLevel(rgb[0], pixel & 31)) << x << "," << y;
            ASSERT_TRUE(showsLevel(rgb[1], pixel >> 5 & 31)) << x << "," << y;
            ASSERT_TRUE(showsLevel(rgb[2], pixel >> 10 & 31)) << x << "," << y;
        }
    }
}

TEST_F(Snapshots, SavedWhenTheStripChangesAndAtChosenTicks) {
    host::FrameSnapshots snapshots({folder_.path(), {13}, true});
    const auto frame = [&](uint32_t tick, bool hookDraws) {
        setTick(tick);
        if (hookDraws && infoOverlay.visible.get() != 0) drawOverlay();
        return snapshots.afterFrame(tick, FrameBuffers[0]).size();
    };
    EXPECT_EQ(frame(9, true), 0u) << "too early to draw";
    EXPECT_EQ(frame(10, true), 1u) << "the strip appears";
    EXPECT_EQ(frame(11, true), 0u);
    showOverlayText(120, "Volume: 8");
    EXPECT_EQ(frame(12, true), 1u) << "a new message";
    EXPECT_EQ(frame(13, true), 1u) << "a chosen tick";
    EXPECT_EQ(frame(14, false), 1u) << "the strip is gone";
    EXPECT_EQ(frame(15, false), 0u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000010.png", "frame-000012.png", "frame-000013.png",
                                               "frame-000014.png"}));
    // The saved picture holds the strip: its top-left pixel is the first glyph's.
    const Picture picture = readPng(folder_.path() / "frame-000012.png");
    ASSERT_EQ(picture.width, 480u);
    const uint16_t corner = expectedStrip("Volume: 8").at(7, 2);
    ASSERT_NE(corner & 31, 0) << "a pixel of the glyph, not of the background";
    EXPECT_TRUE(showsLevel(picture.rgb[(7 * 480 + 2) * 3], corner & 31));
}

TEST_F(Snapshots, AFailedWriteLeavesNoFile) {
    const fs::path missing = folder_.path() / "missing";
    host::FrameSnapshots snapshots({missing, {10}, false});
    EXPECT_THROW(snapshots.afterFrame(10, FrameBuffers[0]), std::runtime_error);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(host::saveFrameBufferPng(0x10000000, folder_.path() / "unmapped.png"));
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}
