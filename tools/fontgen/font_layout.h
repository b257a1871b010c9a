// The font tables' layout: 128 little-endian 16-bit offsets, then glyphs 0 to 126, each a
// fixed number of rows of one coverage byte per pixel. The strip's table has 16 rows and a fixed
// size; the message window's has taller rows and the glyphs' own widths.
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

// A glyph cell: the font's size in pixels to the em, the first row below the base line, the rows.
struct CellShape {
    int pixelSize;
    int baseline;
    int rows;
};

// At 13 pixels to the em DejaVu Sans Bold's own advances nearly add up to the strip table's
// width (digits 9.05, "A" 10.1, "o" 8.9 pixels), so few glyphs need squeezing.
inline constexpr CellShape OverlayCell{13, 13, Rows};
// Three lines of 18 rows fit the message window's 64 rows; rows 14-17 hold descenders.
inline constexpr CellShape MessageCell{14, 14, 18};

struct Glyph {
    int width = 0;
    std::vector<uint8_t> coverage;  // rows * width samples, row after row
};

using GlyphSet = std::array<Glyph, GlyphCount>;

}  // namespace fontgen
