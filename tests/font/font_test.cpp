// The overlay font table: its layout, the widths the strip's messages rely on, and the glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/overlay_font.h"
#include "strip_preview.h"

using namespace parlando;

namespace {

constexpr uint32_t Rows = OverlayGlyphRows;

// Samples lie row after row with the glyph's own width as the stride, so the stride changes from
// code to code: for 'A', 11 wide, column 2 of row 3 is sample 3 * 11 + 2 = 35. Neither coordinate
// is checked, so callers keep x below that width and y below Rows.
uint8_t sample(uint32_t code, uint32_t x, uint32_t y) {
    return overlayGlyph(OverlayFont, code)[y * overlayGlyphWidth(OverlayFont, code) + x];
}

// Lowest row holding a sample of at least half coverage, or -1.
int lowestSolidRow(uint32_t code) {
    // y is signed because the loop ends by stepping below zero; an unsigned y would wrap and never
    // fail the test.
    for (int y = Rows - 1; y >= 0; --y) {
        for (uint32_t x = 0; x < overlayGlyphWidth(OverlayFont, code); ++x) {
            if (sample(code, x, y) >= 128) return y;
        }
    }
    return -1;
}

}  // namespace

TEST(OverlayFontLayout, OffsetTableDescribesWholeTable) {
    static_assert(sizeof(OverlayFont) == 19200);
    // 128 entries of two bytes fill the first 256 bytes, so the samples of code 0 start right
    // behind the offsets.
    EXPECT_EQ(overlayGlyphOffset(OverlayFont, 0), 256u);
    ASSERT_EQ(overlayGlyphEntryCount(OverlayFont), 128u);
    for (uint32_t e = 0; e + 1 < 128; ++e) {
        // The distance to the next offset is the glyph's size in samples; it must be a whole
        // number of rows, or it would not divide into a width.
        uint32_t span = overlayGlyphOffset(OverlayFont, e + 1) - overlayGlyphOffset(OverlayFont, e);
        EXPECT_GT(overlayGlyphOffset(OverlayFont, e + 1), overlayGlyphOffset(OverlayFont, e)) << "entry " << e;
        EXPECT_EQ(span % Rows, 0u) << "entry " << e;
    }
    // The last entry is no glyph but the end of code 126, which is why loops over glyphs stop
    // before 127.
    EXPECT_EQ(overlayGlyphOffset(OverlayFont, 127), sizeof(OverlayFont));
}

// Entry e takes bytes 2e and 2e + 1, low byte first. Entry 127 is 0x4B * 256 = 75 * 256 = 19200,
// and entry 0 is 0x01 * 256 = 256.
TEST(OverlayFontLayout, OffsetsAreLittleEndianWords) {
    // Entry 127 is 19200 = 0x4B00.
    EXPECT_EQ(OverlayFont[254], 0x00);
    EXPECT_EQ(OverlayFont[255], 0x4B);
    EXPECT_EQ(OverlayFont[0], 0x00);
    EXPECT_EQ(OverlayFont[1], 0x01);
}

TEST(OverlayFontWidths, FixedWidths) {
    struct Case {
        uint32_t code;
        uint32_t width;
    };
    const Case cases[] = {{' ', 4}, {':', 4}, {'A', 11}, {'V', 11}, {'l', 4}, {'o', 9}, {'|', 4}};
    for (const Case& c : cases) EXPECT_EQ(overlayGlyphWidth(OverlayFont, c.code), c.width) << "code " << c.code;
    // With equal digits the width of a number depends only on its length: "Volume: 100" is 2 * 9 =
    // 18 pixels wider than "Volume: 7".
    for (uint32_t c = '0'; c <= '9'; ++c) EXPECT_EQ(overlayGlyphWidth(OverlayFont, c), 9u) << "code " << c;
    for (uint32_t c = 0; c < 32; ++c) EXPECT_EQ(overlayGlyphWidth(OverlayFont, c), 12u) << "code " << c;
}

TEST(OverlayFontWidths, ProportionalLetters) {
    EXPECT_LT(overlayGlyphWidth(OverlayFont, 'i'), overlayGlyphWidth(OverlayFont, 'n'));
    EXPECT_LT(overlayGlyphWidth(OverlayFont, 'n'), overlayGlyphWidth(OverlayFont, 'm'));
    EXPECT_LT(overlayGlyphWidth(OverlayFont, 'I'), overlayGlyphWidth(OverlayFont, 'W'));
}

TEST(OverlayFontGlyphs, ControlCodesAreEmptyBoxes) {
    const uint32_t w = overlayGlyphWidth(OverlayFont, 0);
    // The bounds start inside out, so the first inked sample sets all four. A blank glyph leaves
    // left at w and right at 0 and fails the first assertion below.
    uint32_t left = w, right = 0, top = Rows, bottom = 0;
    for (uint32_t y = 0; y < Rows; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            if (sample(0, x, y) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    ASSERT_LT(left + 2, right) << "box too narrow to be hollow";
    ASSERT_LT(top + 2, bottom) << "box too short to be hollow";
    for (uint32_t y = top; y <= bottom; ++y) {
        for (uint32_t x = left; x <= right; ++x) {
            bool frame = x == left || x == right || y == top || y == bottom;
            EXPECT_EQ(sample(0, x, y), frame ? 255 : 0) << "at " << x << ", " << y;
        }
    }
    for (uint32_t c = 1; c < 32; ++c) {
        // Glyph 1 starts where glyph 0 ends, so its address serves as the end of the range. The
        // comparison takes as many samples from code c as glyph 0 has, which relies on the equal
        // widths of codes 0 to 31.
        EXPECT_TRUE(std::equal(overlayGlyph(OverlayFont, 0), overlayGlyph(OverlayFont, 1), overlayGlyph(OverlayFont, c)))
            << "code " << c;
    }
}

TEST(OverlayFontGlyphs, SpaceIsBlank) {
    const uint8_t* g = overlayGlyph(OverlayFont, ' ');
    EXPECT_TRUE(std::all_of(g, g + Rows * overlayGlyphWidth(OverlayFont, ' '), [](uint8_t m) { return m == 0; }));
}

TEST(OverlayFontGlyphs, PrintableGlyphsHaveAntiAliasedInk) {
    // 32 is the space, blank by design, and 127 is only the end marker, so the inked glyphs are 33
    // to 126.
    for (uint32_t c = 33; c < 127; ++c) {
        const uint8_t* g = overlayGlyph(OverlayFont, c);
        const uint8_t* end = g + Rows * overlayGlyphWidth(OverlayFont, c);
        EXPECT_GE(*std::max_element(g, end), 160) << "code " << c << " has no solid ink";
        EXPECT_TRUE(std::any_of(g, end, [](uint8_t m) { return m > 0 && m < 255; }))
            << "code " << c << " is not anti-aliased";
    }
}

TEST(OverlayFontGlyphs, LettersShareBaseLineNearRow12) {
    const int base = lowestSolidRow('H');
    EXPECT_GE(base, 11);
    EXPECT_LE(base, 12);
    for (char c : std::string("ABEHILTZabcdehkmnorstuvwxz0123456789")) EXPECT_EQ(lowestSolidRow(c), base) << c;
    // Rows count downwards from the top, so a descender gives a larger row number than the base
    // line.
    for (char c : std::string("gjpqy")) EXPECT_GT(lowestSolidRow(c), base) << c;
}

TEST(OverlayFontPreview, MessagesFitAndRenderToPng) {
    std::vector<fonttest::Strip> strips;
    for (const char* text : {"Parlando 0.5.1", "AutoPlay: Voice", "AutoPlay: Off", "AutoPlay: All", "Volume: 100",
                             "Volume: 7"}) {
        strips.push_back(fonttest::renderStrip(text));
        int expected = 0;
        // renderStrip leaves out a glyph that would pass the strip's edge, so a width below this
        // sum means that the message was cut.
        for (const char* p = text; *p; ++p) expected += static_cast<int>(overlayGlyphWidth(OverlayFont, *p));
        EXPECT_EQ(strips.back().width, expected) << text << " does not fit the strip";
    }
    strips.push_back(fonttest::renderStrip("Boxes: \x01\x1f."));
    // Every printable code, for looking at the whole set.
    std::string line;
    uint32_t lineWidth = 0;
    for (char c = 32; c < 127; ++c) {
        // The line is closed before the glyph that would pass 256 pixels, so renderStrip drops
        // nothing and each code shows up in the picture.
        if (lineWidth + overlayGlyphWidth(OverlayFont, c) > 256) {
            strips.push_back(fonttest::renderStrip(line));
            line.clear();
            lineWidth = 0;
        }
        line += c;
        lineWidth += overlayGlyphWidth(OverlayFont, c);
    }
    // The loop stores a line only when the next glyph does not fit, so the last one is still
    // waiting here.
    strips.push_back(fonttest::renderStrip(line));
    const std::string path = std::string(FONT_PREVIEW_DIR) + "/font_preview.png";
    EXPECT_TRUE(fonttest::savePreview(path, strips, 4)) << path;
}
