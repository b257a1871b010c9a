// The on-screen strip's font: proportional, anti-aliased glyphs 16 rows high for the codes
// 0 to 126 (0 to 31 draw as an empty box), base line below row 12.
//
// Layout of the table: 128 little-endian 16-bit byte offsets, entry c being where glyph c
// starts; the first entry (256) is also the offset table's size, and entry 127 is the end of
// the glyph data. Glyph c is 16 rows of w coverage bytes (0 = none, 255 = full), row after
// row, with w = (entry c+1 - entry c) / 16.
#pragma once

#include <stdint.h>

#include "core/little_endian.h"

namespace parlando {

inline constexpr uint32_t OverlayFontSize = 19200;
inline constexpr uint32_t OverlayGlyphRows = 16;

extern const uint8_t OverlayFont[OverlayFontSize];

inline uint32_t overlayGlyphOffset(const uint8_t* font, uint32_t entry) { return readU16(font + 2 * entry); }

// Number of offset entries: the first offset is the table's own size in bytes.
inline uint32_t overlayGlyphEntryCount(const uint8_t* font) {
    return overlayGlyphOffset(font, 0) / 2;
}

// For codes below the entry count minus one.
inline uint32_t overlayGlyphWidth(const uint8_t* font, uint32_t code) {
    return (overlayGlyphOffset(font, code + 1) - overlayGlyphOffset(font, code)) / OverlayGlyphRows;
}

inline const uint8_t* overlayGlyph(const uint8_t* font, uint32_t code) {
    return font + overlayGlyphOffset(font, code);
}

}  // namespace parlando
