#include "glyph_raster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include FT_OUTLINE_H

namespace fontgen {

namespace {

constexpr double PlacementSlack = 0.25;  // pixels a glyph may move for sharper stems
constexpr int PlacementSteps = 8;        // steps across that range: 1/16 pixel apart
constexpr FT_Int32 HintFlags = FT_LOAD_TARGET_LIGHT;  // snap heights only, keep shapes' widths

std::runtime_error freetypeError(const std::string& what, int code) {
    return std::runtime_error("fontgen: " + what + " failed (code " + std::to_string(code) + ")");
}

}  // namespace

GlyphRaster::GlyphRaster(const std::string& fontPath, CellShape cell) : cell_(cell) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("fontgen: cannot start FreeType");
    if (FT_New_Face(library_, fontPath.c_str(), 0, &face_) != 0) {
        FT_Done_FreeType(library_);
        throw std::runtime_error("fontgen: cannot read font " + fontPath);
    }
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(cell_.pixelSize)) != 0) {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
        throw std::runtime_error("fontgen: font " + fontPath + " is not scalable");
    }
}

GlyphRaster::~GlyphRaster() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

void GlyphRaster::load(int code, FT_Int32 flags) {
    FT_UInt index = FT_Get_Char_Index(face_, static_cast<FT_ULong>(code));
    if (index == 0) throw std::runtime_error("fontgen: font has no glyph for code " + std::to_string(code));
    if (int e = FT_Load_Glyph(face_, index, flags)) throw freetypeError("loading code " + std::to_string(code), e);
}

double GlyphRaster::advance(int code) {
    FT_Set_Transform(face_, nullptr, nullptr);
    load(code, HintFlags);
    return face_->glyph->linearHoriAdvance / 65536.0;
}

Glyph GlyphRaster::render(int code, int width) {
    FT_Set_Transform(face_, nullptr, nullptr);
    load(code, HintFlags);
    FT_BBox box;
    FT_Outline_Get_CBox(&face_->glyph->outline, &box);
    const double inkLeft = box.xMin / 64.0;
    const double ink = (box.xMax - box.xMin) / 64.0;
    const double rightBearing = face_->glyph->linearHoriAdvance / 65536.0 - box.xMax / 64.0;

    // Keep the glyph's size and share the spare width in the proportion of its side bearings;
    // a glyph wider than its cell less a pixel is narrowed to that.
    double scale = 1.0;
    double target = 0.5;
    if (ink <= width - 1.0) {
        double bearings = inkLeft + rightBearing;
        target = (width - ink) * (bearings > 0 ? std::clamp(inkLeft / bearings, 0.0, 1.0) : 0.5);
    } else {
        scale = (width - 1.0) / ink;
    }

    // Light hinting leaves stems at fractional columns; of the places near the target, take the
    // one where the edges meet pixel edges best (most solid coverage). Moving further than the
    // slack makes the spacing between letters visibly uneven.
    const double lowest = std::max(0.0, target - PlacementSlack);
    const double highest = std::max(lowest, std::min(width - ink * scale, target + PlacementSlack));
    std::optional<Glyph> best;
    double bestScore = -1, bestDistance = 0;
    for (int step = 0; step <= PlacementSteps; ++step) {
        double left = lowest + (highest - lowest) * step / PlacementSteps;
        std::optional<Glyph> glyph = rasterize(code, width, scale, left - inkLeft * scale);
        if (!glyph) continue;
        double score = 0;
        for (uint8_t m : glyph->coverage) score += double(m) * m;
        double distance = std::abs(left - target);
        if (score > bestScore * (1 + 1e-9) || (score >= bestScore * (1 - 1e-9) && distance < bestDistance)) {
            best = std::move(glyph), bestScore = score, bestDistance = distance;
        }
    }
    if (!best) throw std::runtime_error("fontgen: code " + std::to_string(code) + " does not fit its cell");
    return *best;
}

std::optional<Glyph> GlyphRaster::rasterize(int code, int width, double scale, double shift) {
    FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(scale * 65536)), 0, 0, 0x10000};
    FT_Vector delta{static_cast<FT_Pos>(std::lround(shift * 64)), 0};
    FT_Set_Transform(face_, &matrix, &delta);
    load(code, HintFlags | FT_LOAD_RENDER);
    FT_Set_Transform(face_, nullptr, nullptr);

    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int rows = cell_.rows;
    int top = cell_.baseline - slot->bitmap_top;
    int bottom = top + static_cast<int>(bitmap.rows) - 1;
    // Tall shapes that reach below the cell ("|", brackets) move up by whole rows, which keeps
    // their hinted edges sharp.
    if (bottom >= rows) top -= std::min(bottom - (rows - 1), top);
    Glyph glyph{width, std::vector<uint8_t>(static_cast<size_t>(rows * width), 0)};
    for (unsigned j = 0; j < bitmap.rows; ++j) {
        for (unsigned i = 0; i < bitmap.width; ++i) {
            uint8_t m = bitmap.buffer[j * bitmap.pitch + i];
            int x = slot->bitmap_left + static_cast<int>(i);
            int y = top + static_cast<int>(j);
            if (x >= 0 && x < width && y >= 0 && y < rows) glyph.coverage[static_cast<size_t>(y * width + x)] = m;
            else if (m != 0) return std::nullopt;
        }
    }
    return glyph;
}

Glyph GlyphRaster::box(int width) {
    FT_Set_Transform(face_, nullptr, nullptr);
    load('H', HintFlags | FT_LOAD_RENDER);
    const int top = cell_.baseline - face_->glyph->bitmap_top;
    const int bottom = cell_.baseline - 1;
    const int leftCol = 2;
    const int rightCol = width - 3;
    Glyph glyph{width, std::vector<uint8_t>(static_cast<size_t>(cell_.rows * width), 0)};
    for (int y = top; y <= bottom; ++y) {
        for (int x = leftCol; x <= rightCol; ++x) {
            if (y == top || y == bottom || x == leftCol || x == rightCol) glyph.coverage[y * width + x] = 255;
        }
    }
    return glyph;
}

}  // namespace fontgen
