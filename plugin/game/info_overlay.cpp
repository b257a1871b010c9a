/*
 * Renders a short text once into a 16-row image, then copies that image to the top of both frame
 * buffers whenever drawOverlay finds it due. showOverlayText fills the image and sets the width,
 * expiry tick and visible flag; drawOverlay reads them back, hides an expired strip and otherwise
 * picks one of two copy routes. The route depends on the work block, which setUpOverlay allocates
 * only under the PPSSPP setting. Set-up has to precede the first message, since no glyph is
 * rendered without the font.
 */
#include "game/info_overlay.h"

#include <cstring>

#include "core/settings.h"
#include "game/dialog_state.h"
#include "game/overlay_font.h"
#include "game/supported_games.h"
#include "sys/data_cache.h"
#include "sys/guest_memory.h"
#include "sys/observation.h"

namespace parlando {

InfoOverlay infoOverlay = {SharedWord<uint32_t>(0), SharedWord<uint32_t>(0), SharedWord<uint32_t>(0), {}, 0,
                           nullptr, nullptr, -1};

namespace {

constexpr uint32_t FrameRowBytes = FrameBufferStridePixels * 2;

// Grey text, white at full coverage, on black; opaque from half coverage on.
uint16_t coveragePixel(uint8_t m) {
    // Coverage keeps its top five bits per channel and its highest bit becomes alpha: 255 gives
    // 0xFFFF, 128 gives 0xC210, and 127 gives 0x3DEF with alpha clear.
    const uint32_t channel = m >> 3;
    return static_cast<uint16_t>((m >> 7) << 15 | channel << 10 | channel << 5 | channel);
}

void copyGlyph(const uint8_t* glyph, uint32_t w, uint32_t column) {
    for (uint32_t row = 0; row < OverlayRows; ++row) {
        uint16_t* pixels = &infoOverlay.image[row][column];
        for (uint32_t x = 0; x < w; ++x) pixels[x] = coveragePixel(glyph[row * w + x]);
    }
}

// Rows 0-15 of a frame buffer are read into the work block, overlaid, and written back whole.
// True when a copy reached a frame buffer.
bool drawThroughWorkBlock(uint32_t width) {
    uint16_t* const work = infoOverlay.workBlock;
    bool landed = false;
    for (uint32_t frameBuffer : FrameBufferAddresses) {
        void* const band = sys::guestPointer(frameBuffer, OverlayWorkBlockSize);
        sceDmacMemcpy(work, band, OverlayWorkBlockSize);
        // DMA fills memory behind the CPU cache, so stale lines are dropped before the CPU uses
        // the block; the write-back below does the reverse before DMA reads it.
        sys::invalidateDataCache(work, OverlayWorkBlockSize);
        for (uint32_t row = 0; row < OverlayRows; ++row)
            std::memcpy(work + row * FrameBufferStridePixels, infoOverlay.image[row], width * 2);
        sys::writeBackDataCache(work, OverlayWorkBlockSize);
        // The copy stands left of the || so that it still runs for the second buffer after the
        // first has succeeded.
        landed = sceDmacMemcpy(band, work, OverlayWorkBlockSize) == 0 || landed;
    }
    return landed;
}

bool drawDirect(uint32_t width) {
    bool landed = false;
    for (uint32_t row = 0; row < OverlayRows; ++row) {
        for (uint32_t frameBuffer : FrameBufferAddresses) {
            void* const line = sys::guestPointer(frameBuffer + row * FrameRowBytes, width * 2);
            landed = sceDmacMemcpy(line, infoOverlay.image[row], width * 2) == 0 || landed;
        }
    }
    return landed;
}

}  // namespace

void setUpOverlay() {
    infoOverlay.font = OverlayFont;
    infoOverlay.glyphEntryCount = overlayGlyphEntryCount(OverlayFont);
    if (settings.PPSSPP.get() == 0) return;
    infoOverlay.workBlockId = sceKernelAllocPartitionMemory(sys::UserPartition, OverlayWorkBlockName,
                                                            sys::AllocLowest, OverlayWorkBlockSize, nullptr);
    // When the allocation fails, workBlock stays null and drawOverlay takes the direct route.
    if (infoOverlay.workBlockId >= 0)
        infoOverlay.workBlock = static_cast<uint16_t*>(sceKernelGetBlockHeadAddr(infoOverlay.workBlockId));
}

void releaseOverlay() {
    if (infoOverlay.workBlockId >= 0) sceKernelFreePartitionMemory(infoOverlay.workBlockId);
    infoOverlay.workBlockId = -1;
    infoOverlay.workBlock = nullptr;
    infoOverlay.expiryTick.set(0);
    infoOverlay.visible.set(0);
}

bool showOverlayText(uint32_t duration, const char* text) {
    const uint32_t now = readTick();
    // At tick 300 a duration of 120 gives 420, still drawn, because drawOverlay hides the strip
    // only once the expiry is below the current tick.
    infoOverlay.expiryTick.set(duration == 0 ? OverlayNoExpiry : now + duration);
    uint32_t width = 0;
    infoOverlay.width.set(0);
    for (const uint8_t* c = reinterpret_cast<const uint8_t*>(text); *c != 0 && *c < 0x80; ++c) {
        // A glyph's width needs the entry after its own, so with 128 entries code 126 is the last
        // one rendered.
        if (*c + 1u >= infoOverlay.glyphEntryCount) continue;
        const uint32_t w = overlayGlyphWidth(infoOverlay.font, *c);
        if (width + w > OverlayMaxWidth) break;
        copyGlyph(overlayGlyph(infoOverlay.font, *c), w, width);
        width += w;
        infoOverlay.width.set(width);
    }
    // drawDirect has DMA read the image from memory, so the rendered pixels must leave the CPU
    // cache first.
    sys::writeBackDataCache(infoOverlay.image, sizeof infoOverlay.image);
    infoOverlay.visible.set(1);
    return true;
}

bool drawOverlay() {
    if (tickCounterAddress.get() == 0) return false;
    const uint32_t now = readTick();
    if (now < OverlayFirstDrawTick) return false;
    if (infoOverlay.expiryTick.get() < now) {
        infoOverlay.visible.set(0);
        return false;
    }
    const uint32_t width = infoOverlay.width.get();
    const bool landed = infoOverlay.workBlock != nullptr ? drawThroughWorkBlock(width) : drawDirect(width);
    sys::observeStrip({&infoOverlay.image[0][0], width, OverlayMaxWidth, OverlayRows, landed});
    infoOverlay.visible.set(1);
    return true;
}

}  // namespace parlando
