// The overlay font's table layout: 128 little-endian 16-bit offsets, then glyphs 0 to 126,
// each 16 rows of one coverage byte per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fontgen {

constexpr int GlyphCount = 127;   // codes 0 to 126; entry 127 marks the end
constexpr int EntryCount = 128;
constexpr int TableBytes = EntryCount * 2;
constexpr int Rows = 16;
constexpr int FontBytes = 19200;
constexpr int FirstPrintable = 32;

// Sum of all glyph widths that makes the table exactly FontBytes long.
constexpr int TotalWidth = (FontBytes - TableBytes) / Rows;
static_assert(TableBytes + Rows * TotalWidth == FontBytes);

struct Glyph {
    int width = 0;
    std::vector<uint8_t> coverage;  // Rows * width samples, row after row
};

using GlyphSet = std::array<Glyph, GlyphCount>;

}  // namespace fontgen
