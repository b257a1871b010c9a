// The on-screen strip: a short message rendered once into an image of our own and copied by
// DMA into rows 0-15 of both of the game's frame buffers on every frame while it is due.
#pragma once

#include <cstdint>

#include "sys/firmware.h"
#include "sys/shared_word.h"

namespace parlando {

inline constexpr uint32_t OverlayRows = 16;
inline constexpr uint32_t OverlayMaxWidth = 256;          // pixels of the image's rows
inline constexpr uint32_t OverlayNoExpiry = 0xFFFFFFFF;
inline constexpr uint32_t OverlayMessageTicks = 120;      // four seconds
inline constexpr uint32_t OverlayFirstDrawTick = 10;      // earlier frames are left alone
inline constexpr SceSize OverlayWorkBlockSize = 16384;    // rows 0-15 of one frame buffer
inline constexpr const char* OverlayWorkBlockName = "VBUFF";
inline constexpr const char* BannerText = "Parlando 0.5.1";

// Shared without a lock between the controller thread (which renders) and the frame thread
// (which draws); a message rendered mid-frame may show part of the old text for that frame.
struct InfoOverlay {
    SharedWord<uint32_t> visible;
    SharedWord<uint32_t> expiryTick;  // last tick drawn
    SharedWord<uint32_t> width;       // pixels, 0-256
    uint16_t image[OverlayRows][OverlayMaxWidth];
    uint32_t glyphEntryCount;  // 0 until set-up: nothing is rendered before it
    const uint8_t* font;
    uint16_t* workBlock;  // with the PPSSPP setting only; null draws the direct way
    SceUID workBlockId;   // -1: none
};

extern InfoOverlay infoOverlay;

// Start-up: takes the font and, with the PPSSPP setting, the "VBUFF" work block.
void setUpOverlay();
// Shutdown: frees the work block and hides the strip.
void releaseOverlay();

// Renders the text (codes 1-126; 127 skipped, 128 and above end it; cut at the last whole glyph
// within 256 pixels) and shows it for `duration` ticks, 0 meaning until the next message.
bool showOverlayText(uint32_t duration, const char* text);

// Called by the frame hook while the strip is visible; true if it drew.
bool drawOverlay();

}  // namespace parlando
