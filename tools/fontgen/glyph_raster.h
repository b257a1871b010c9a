// Renders glyphs of a scalable font through FreeType into coverage cells of a given shape.
#pragma once

#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font_layout.h"

namespace fontgen {

class GlyphRaster {
public:
    // Throws std::runtime_error when the font cannot be read.
    GlyphRaster(const std::string& fontPath, CellShape cell);
    ~GlyphRaster();
    GlyphRaster(const GlyphRaster&) = delete;
    GlyphRaster& operator=(const GlyphRaster&) = delete;

    // The font's own advance of code, unhinted, in pixels.
    double advance(int code);

    // Code's glyph fitted into a cell of the given width: kept at its size and placed with its
    // side bearings in proportion when its ink fits, narrowed until it fits otherwise. Throws
    // when ink would fall outside the cell's rows.
    Glyph render(int code, int width);

    // The empty box that stands for the control codes: a one-pixel frame from cap height
    // down to the base line.
    Glyph box(int width);

private:
    void load(int code, FT_Int32 flags);
    // The glyph narrowed by scale and moved right by shift pixels, or nothing if its ink
    // leaves the cell.
    std::optional<Glyph> rasterize(int code, int width, double scale, double shift);

    CellShape cell_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace fontgen
