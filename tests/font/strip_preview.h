// Renders lines of text with the overlay font, the way the on-screen strip shows them, and saves
// them enlarged as a PNG so a person can judge the glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

// One strip: 16 rows of 256 grey levels (0-255) as the screen shows them, and the text's width.
struct Strip {
    int width = 0;
    std::vector<uint8_t> grey;  // 16 * 256, row after row
};

// Lays the text out glyph by glyph, stopping at the last whole glyph within 256 pixels; each
// coverage sample is shown as its 5-bit channel value m >> 3.
Strip renderStrip(const std::string& text);

// Writes the strips one under the other, enlarged by scale, with grey bars between them marking
// each strip's width. Returns false if the file cannot be written.
bool savePreview(const std::string& path, const std::vector<Strip>& strips, int scale);

}  // namespace fonttest
