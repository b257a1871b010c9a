// Rendering a message into the strip: the text walk, the 256-pixel cut and the expiry.
#include <string>

#include "game/dialog_state.h"
#include "game/info_overlay.h"
#include "game/overlay_font.h"
#include "overlay_fixture.h"

using namespace parlando;
using namespace overlaytest;

namespace {

void expectStripShows(const std::string& text) {
    const ExpectedStrip expected = expectedStrip(text);
    ASSERT_EQ(infoOverlay.width.get(), expected.width) << text;
    for (uint32_t row = 0; row < OverlayRows; ++row)
        for (uint32_t x = 0; x < expected.width; ++x)
            ASSERT_EQ(infoOverlay.image[row][x], expected.at(row, x)) << text << " row " << row << " column " << x;
}

uint32_t widthOf(const std::string& text) {
    uint32_t width = 0;
    for (unsigned char c : text) width += overlayGlyphWidth(OverlayFont, c);
    return width;
}

}  // namespace

using OverlayText = OverlayTest;

TEST_F(OverlayText, BannerFitsWhole) {
    const std::string banner = BannerText;
    ASSERT_EQ(banner, "Parlando 0.5.1");
    ASSERT_LE(widthOf(banner), 256u);
    EXPECT_TRUE(showOverlayText(OverlayMessageTicks, BannerText));
    EXPECT_EQ(infoOverlay.width.get(), widthOf(banner));
    expectStripShows(banner);
    EXPECT_EQ(infoOverlay.visible.get(), 1u);
}

TEST_F(OverlayText, WideTextIsCutAtTheLastWholeGlyph) {
    std::string text;
    while (widthOf(text + "W") <= 256) text += "W";
    // A narrower glyph would still fit after the cut, yet nothing after it is drawn.
    ASSERT_LE(widthOf(text + "i"), 256u);
    showOverlayText(0, (text + "Wi").c_str());
    EXPECT_EQ(infoOverlay.width.get(), widthOf(text));
    expectStripShows(text);
}

TEST_F(OverlayText, CodesFrom127On) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"A\x7f" "B", "AB"},       // 127 is skipped
        {"A\x80" "B", "A"},        // 128 ends the text
        {"A\xff" "B", "A"},
        {"\x01" "A", "\x01" "A"},  // control codes draw as their box
    };
    for (const Case& c : cases) {
        showOverlayText(0, c.text);
        expectStripShows(c.shown);
    }
}

TEST_F(OverlayText, ExpiryCountsFromTheTickCounter) {
    setTick(500);
    showOverlayText(120, "x");
    EXPECT_EQ(infoOverlay.expiryTick.get(), 620u);
    showOverlayText(0, "x");
    EXPECT_EQ(infoOverlay.expiryTick.get(), OverlayNoExpiry);
    // Before the tick counter hook has run the counter reads 0.
    tickCounterAddress.set(0);
    showOverlayText(120, "x");
    EXPECT_EQ(infoOverlay.expiryTick.get(), 120u);
}

TEST_F(OverlayText, NothingIsRenderedBeforeSetUp) {
    releaseOverlay();
    infoOverlay.glyphEntryCount = 0;
    showOverlayText(120, "Volume: 5");
    EXPECT_EQ(infoOverlay.width.get(), 0u);
    setUpOverlay();
    showOverlayText(120, "Volume: 5");
    expectStripShows("Volume: 5");
}
