// Drawing the strip into both frame buffers, the direct way and through the "VBUFF" work block.
#include <algorithm>
#include <string>

#include "core/settings.h"
#include "firmware/stand_in.h"
#include "game/dialog_state.h"
#include "game/info_overlay.h"
#include "overlay_fixture.h"

using namespace parlando;
using namespace overlaytest;

namespace {

// Direct sends each strip row straight to the screen. WorkBlock copies the top of the screen into
// a block of main memory and back again.
enum class Way { Direct, WorkBlock };

// GoogleTest accepts only letters, digits and underscores in these names.
std::string wayName(const testing::TestParamInfo<Way>& info) {
    return info.param == Way::Direct ? "Direct" : "WorkBlock";
}

// Rows 0-15 of the first `width` columns carry the strip; every other pixel is the game's.
void expectStripOver(const std::vector<uint16_t>& before, const ExpectedStrip& strip) {
    const std::vector<uint16_t> after = readFrameBuffers();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // The index runs through both buffers, so it is first reduced to a place within one. Index
        // 139777 is 139264 + 513, which is buffer 1, row 1, column 1.
        const uint32_t pixel = uint32_t(i % (FrameWidth * FrameHeight));
        const uint32_t row = pixel / FrameWidth, column = pixel % FrameWidth;
        const uint16_t expected = row < 16 && column < strip.width ? strip.at(row, column) : before[i];
        ASSERT_EQ(after[i], expected) << "buffer " << i / (FrameWidth * FrameHeight) << " row " << row << " column "
                                      << column;
    }
}

// Returns 0 when no such block is allocated; a test that needs the block has to check for that.
uint32_t vbuffAddress() {
    for (const standin::MemoryBlock& block : standin::memoryBlocks())
        if (block.name == "VBUFF") return block.address;
    return 0;
}

class OverlayDraw : public OverlayTest, public testing::WithParamInterface<Way> {
protected:
    // Replaces the base set-up instead of adding to it, so the overlay is started once, with the
    // setting that selects the way under test.
    void SetUp() override { startOverlay(GetParam() == Way::WorkBlock ? 1 : 0); }
};

}  // namespace

TEST_P(OverlayDraw, StripCoversItsWidthInBothBuffersAndNothingElse) {
    // The copy has to be taken before the draw, as it is what every pixel outside the strip is
    // compared with.
    const std::vector<uint16_t> before = paintFrameBuffers();
    showOverlayText(120, "AutoPlay: Voice");
    setTick(10);
    EXPECT_TRUE(drawOverlay());
    expectStripOver(before, expectedStrip("AutoPlay: Voice"));
}

TEST_P(OverlayDraw, AShorterMessageLeavesTheOldTextBesideIt) {
    showOverlayText(120, "Volume: 100");
    setTick(10);
    drawOverlay();
    // The next frame redraws the game's picture; only the new, narrower strip goes over it.
    const std::vector<uint16_t> before = paintFrameBuffers();
    showOverlayText(120, "Volume: 7");
    drawOverlay();
    expectStripOver(before, expectedStrip("Volume: 7"));
}

// Checks both ends of the time span: 9 is too early, 120 still draws, 121 does not. The message is
// set at tick 0, so its expiry tick is 120.
TEST_P(OverlayDraw, DrawsFromTick10UpToTheExpiryTick) {
    const std::vector<uint16_t> before = paintFrameBuffers();
    showOverlayText(120, BannerText);
    // With no counter address the tick reads as 0, which is below 10, so nothing is drawn.
    tickCounterAddress.set(0);
    EXPECT_FALSE(drawOverlay());
    tickCounterAddress.set(TickWord);
    setTick(9);
    EXPECT_FALSE(drawOverlay());
    EXPECT_EQ(infoOverlay.visible.get(), 1u) << "stays due until tick 10";
    EXPECT_EQ(readFrameBuffers(), before);
    setTick(120);
    EXPECT_TRUE(drawOverlay());
    expectStripOver(before, expectedStrip(BannerText));

    // Painting again wipes the strip drawn at tick 120; otherwise its pixels would still be there
    // to compare.
    const std::vector<uint16_t> game = paintFrameBuffers();
    setTick(121);
    EXPECT_FALSE(drawOverlay());
    // The draw call itself clears the flag once the tick is past the expiry; nothing else runs in
    // between.
    EXPECT_EQ(infoOverlay.visible.get(), 0u);
    EXPECT_EQ(readFrameBuffers(), game);
}

TEST_P(OverlayDraw, DurationZeroNeverExpires) {
    showOverlayText(0, "AutoPlay: All");
    // The last value is the largest a 32-bit counter can hold, so no tick is left at which the
    // message could expire.
    for (uint32_t tick : {10u, 1000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        setTick(tick);
        EXPECT_TRUE(drawOverlay()) << tick;
    }
    EXPECT_EQ(infoOverlay.visible.get(), 1u);
}

TEST_P(OverlayDraw, TransfersPerFrame) {
    showOverlayText(120, "Volume: 45");
    const uint32_t width = infoOverlay.width.get();
    setTick(10);
    // Clears the record, so that the counts below belong to a single draw.
    standin::resetDmac();
    drawOverlay();
    const std::vector<standin::DmaTransfer> transfers = standin::dmaTransfers();
    if (GetParam() == Way::Direct) {
        // 16 rows times 2 buffers, with the buffers taking turns within a row. Transfer 5 is row 2
        // of the second buffer, 2 * 1024 bytes in, as a row is 512 pixels of 2 bytes.
        ASSERT_EQ(transfers.size(), 32u);
        for (uint32_t i = 0; i < 32; ++i) {
            const uint32_t row = i / 2;
            EXPECT_EQ(transfers[i].destination, FrameBuffers[i % 2] + row * 1024) << i;
            EXPECT_EQ(transfers[i].size, width * 2) << i;
            // The widest strip is 256 pixels, or 512 bytes.
            EXPECT_LE(transfers[i].size, 512u) << i;
            EXPECT_EQ(transfers[i].result, 0) << i;
        }
    } else {
        const uint32_t work = vbuffAddress();
        ASSERT_NE(work, 0u);
        // One copy in and one out for each buffer. Each moves 16 full rows of 1024 bytes, 16384 in
        // all, whatever the width of the strip.
        ASSERT_EQ(transfers.size(), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t frameBuffer = FrameBuffers[i / 2];
            const bool in = i % 2 == 0;
            EXPECT_EQ(transfers[i].source, in ? frameBuffer : work) << i;
            EXPECT_EQ(transfers[i].destination, in ? work : frameBuffer) << i;
            EXPECT_EQ(transfers[i].size, 16384u) << i;
            EXPECT_EQ(transfers[i].result, 0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, OverlayDraw, testing::Values(Way::Direct, Way::WorkBlock), wayName);

using OverlayWorkBlock = OverlayTest;

TEST_F(OverlayWorkBlock, TakenOnlyWithThePpssppSetting) {
    // The fixture has already started the overlay with the setting at 0, so this checks that no
    // block was taken then.
    EXPECT_EQ(vbuffAddress(), 0u);
    startOverlay(1);
    const std::vector<standin::MemoryBlock> blocks = standin::memoryBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "VBUFF");
    EXPECT_EQ(blocks[0].size, 16384u);
    EXPECT_EQ(standin::guestAddressOf(infoOverlay.workBlock), blocks[0].address);
}

TEST_F(OverlayWorkBlock, FailedAllocationDrawsTheDirectWay) {
    releaseOverlay();
    // Must be armed before setUpOverlay, the call that takes the block, and after the old overlay
    // is released.
    standin::failCall(standin::FaultCall::AllocPartition);
    settings.PPSSPP.set(1);
    setUpOverlay();
    EXPECT_TRUE(standin::memoryBlocks().empty());
    const std::vector<uint16_t> before = paintFrameBuffers();
    showOverlayText(120, "Volume: 0");
    setTick(10);
    standin::resetDmac();
    EXPECT_TRUE(drawOverlay());
    // 32 transfers are the mark of the direct way, used here although the setting asks for the
    // work block.
    EXPECT_EQ(standin::dmaTransfers().size(), 32u);
    expectStripOver(before, expectedStrip("Volume: 0"));
}

TEST_F(OverlayWorkBlock, ReleaseFreesTheBlockAndHidesTheStrip) {
    startOverlay(1);
    // A message with duration 0 does not expire, so it is the release that hides it.
    showOverlayText(0, "AutoPlay: Off");
    releaseOverlay();
    EXPECT_TRUE(standin::memoryBlocks().empty());
    EXPECT_EQ(infoOverlay.visible.get(), 0u);
    EXPECT_EQ(infoOverlay.expiryTick.get(), 0u);
    // A negative id means that no block is held.
    EXPECT_LT(infoOverlay.workBlockId, 0);
}
