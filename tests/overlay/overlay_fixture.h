// A freshly booted stand-in with the game's tick counter in guest memory, and the strip a text
// should give, worked out from the font table on its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace overlaytest {

inline constexpr uint32_t TickWord = 0x08100000;  // where the game structure keeps the counter
inline constexpr uint32_t FrameBuffers[2] = {0x44000000, 0x44044000};
inline constexpr uint32_t FrameWidth = 512;  // pixels a row, the stride
inline constexpr uint32_t FrameHeight = 272;

void setTick(uint32_t tick);

// The text laid out glyph by glyph: codes 127 skipped, 128 and above or 0 end it, cut before
// the first glyph that would pass 256 pixels.
struct ExpectedStrip {
    uint32_t width = 0;
    std::vector<uint16_t> pixels;  // 16 rows of 256
    uint16_t at(uint32_t row, uint32_t column) const { return pixels[row * 256 + column]; }
};
ExpectedStrip expectedStrip(const std::string& text);

// Every pixel of both frame buffers, as the game drew them.
std::vector<uint16_t> readFrameBuffers();
// Fills both buffers with a pattern that differs from pixel to pixel and between the buffers.
std::vector<uint16_t> paintFrameBuffers();

// A PNG file read back as 8-bit RGB; width 0 when it cannot be read.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
Picture readPng(const std::string& path);

// Firmware reset, overlay released and set up again with the given PPSSPP setting, tick counter
// known and at 0.
class OverlayTest : public testing::Test {
protected:
    void SetUp() override { startOverlay(0); }
    void TearDown() override;
    void startOverlay(int32_t ppsspp);
};

}  // namespace overlaytest
