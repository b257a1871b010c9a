// Chooses each glyph's width. The strip's table: the fixed ones first, the rest in proportion to
// the font's own advances, scaled together so that the widths of all 127 glyphs add up to
// TotalWidth. The message window's: each glyph's own advance.
#pragma once

#include <array>
#include <optional>

#include "font_layout.h"

namespace fontgen {

constexpr int BoxWidth = 12;  // codes 0 to 31

// Width in pixels the plug-in's messages rely on, if the code has one.
std::optional<int> fixedWidth(int code);

// advances[c]: the font's unhinted advance of code c in pixels (codes 32 to 126 are used).
// Returns all 127 widths, or nothing if the free glyphs cannot take up the remaining width.
std::optional<std::array<int, GlyphCount>> chooseWidths(const std::array<double, GlyphCount>& advances);

// The advances rounded to whole pixels (at least 1) for codes 32 to 126; 0 for the control
// codes, which the window does not draw.
std::array<int, GlyphCount> naturalWidths(const std::array<double, GlyphCount>& advances);

}  // namespace fontgen
