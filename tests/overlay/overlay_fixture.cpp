/*
 * Starts and stops the overlay for the tests and works out, without the drawing code, what it
 * should show. startOverlay brings the firmware, settings and overlay to a known state, and
 * TearDown undoes it. expectedStrip reads the same font table as the overlay but lays the text out
 * itself, so the two can be compared. The frame buffer helpers go through guest memory, where the
 * overlay draws.
 */
#include "overlay_fixture.h"

#include <png.h>

#include "core/settings.h"
#include "firmware/stand_in.h"
#include "game/dialog_state.h"
#include "game/info_overlay.h"
#include "game/overlay_font.h"

namespace overlaytest {

using namespace parlando;

void setTick(uint32_t tick) { standin::guestStoreWord(TickWord, tick); }

ExpectedStrip expectedStrip(const std::string& text) {
    ExpectedStrip strip;
    strip.pixels.assign(16 * 256, 0);
    for (unsigned char c : text) {
        if (c == 0 || c >= 128) break;
        if (c == 127) continue;
        // The table opens with 16-bit little-endian offsets, and a glyph ends where the next
        // begins. With one byte a pixel and 16 rows, a span of 112 bytes is 7 pixels wide.
        const uint32_t offset = OverlayFont[2 * c] | OverlayFont[2 * c + 1] << 8;
        const uint32_t end = OverlayFont[2 * c + 2] | OverlayFont[2 * c + 3] << 8;
        const uint32_t w = (end - offset) / 16;
        // At width 250 a 6-pixel glyph still fits and a 7-pixel one ends the text, even if a
        // narrower one follows.
        if (strip.width + w > 256) break;
        for (uint32_t row = 0; row < 16; ++row) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t m = OverlayFont[offset + row * w + x];
                // 0-255 becomes 0-31: 200 gives 25 in all three colours plus the top bit, 0xE739.
                const uint16_t grey = uint16_t(m / 8);
                strip.pixels[row * 256 + strip.width + x] = uint16_t((m >= 128 ? 0x8000 : 0) | grey << 10 | grey << 5 | grey);
            }
        }
        strip.width += w;
    }
    return strip;
}

std::vector<uint16_t> readFrameBuffers() {
    std::vector<uint16_t> pixels;
    for (uint32_t base : FrameBuffers) {
        const auto* bytes = standin::guestBytes(base, FrameWidth * FrameHeight * 2);
        for (uint32_t i = 0; i < FrameWidth * FrameHeight; ++i) pixels.push_back(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
    return pixels;
}

std::vector<uint16_t> paintFrameBuffers() {
    uint32_t seed = 12345;
    for (uint32_t base : FrameBuffers) {
        uint8_t* bytes = standin::guestBytes(base, FrameWidth * FrameHeight * 2);
        for (uint32_t i = 0; i < FrameWidth * FrameHeight * 2; ++i) {
            // The seed runs on from one buffer into the next, so they differ, but it starts the
            // same in each call, which makes the pattern repeatable.
            seed = seed * 1103515245 + 12345;
            bytes[i] = uint8_t(seed >> 16);
        }
    }
    return readFrameBuffers();
}

Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // Returns a fresh Picture, so width stays 0 and the buffer sized above is dropped.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

void OverlayTest::startOverlay(int32_t ppsspp) {
    // Released before the reset, while the firmware still knows the work block. The setting comes
    // after readSettings, which fills the whole structure, and before setUpOverlay, which acts on
    // it.
    releaseOverlay();
    standin::resetFirmware();
    readSettings(&settings, "ms0:/none");
    settings.PPSSPP.set(ppsspp);
    setUpOverlay();
    tickCounterAddress.set(TickWord);
    setTick(0);
}

void OverlayTest::TearDown() {
    releaseOverlay();
    tickCounterAddress.set(0);
    standin::resetFirmware();
}

}  // namespace overlaytest
