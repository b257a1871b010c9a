// The message window's font: proportional, anti-aliased glyphs 18 rows high for the codes 32 to
// 126, base line below row 13; the control codes have no glyph (width 0). The table has the
// strip font's layout: 128 little-endian 16-bit byte offsets (entry c where glyph c starts,
// entry 127 the end), then glyph c as 18 rows of w coverage bytes, w = (entry c+1 - entry c) / 18.
#pragma once

#include <cstdint>

#include "core/little_endian.h"

namespace game {

inline constexpr uint32_t MessageGlyphRows = 18;
inline constexpr uint32_t MessageGlyphEnd = 127;  // codes from here on have no glyph

extern const uint8_t MessageFont[];

inline uint32_t messageGlyphOffset(uint32_t entry) { return parlando::readU16(MessageFont + 2 * entry); }

// Pixels the glyph of `code` is wide: 0 for a code without one.
inline uint32_t messageGlyphWidth(uint8_t code) {
    if (code >= MessageGlyphEnd) return 0;
    return (messageGlyphOffset(code + 1u) - messageGlyphOffset(code)) / MessageGlyphRows;
}

inline const uint8_t* messageGlyph(uint8_t code) { return MessageFont + messageGlyphOffset(code); }

}  // namespace game
