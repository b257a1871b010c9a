/*
 * Copies glyph samples from the overlay font table into grey strips and turns a list of strips
 * into one enlarged RGB picture, encoded with libpng. renderStrip makes a strip and records how
 * many columns the text fills; savePreview uses that width to tell text from the unused rest. The
 * finished pixels go to writePng, which owns the file and the libpng structures and releases them
 * on each way out.
 */
#include "strip_preview.h"

#include <cstdio>

#include <png.h>

#include "game/overlay_font.h"

namespace fonttest {

namespace {

constexpr int StripWidth = 256;
constexpr int Rows = 16;

// A 5-bit channel as an 8-bit display level.
uint8_t fiveBitLevel(uint8_t m) {
    // The top bits are repeated in the low ones so that the range stays full: 255 gives 31, then
    // 248 | 7 = 255, and 128 gives 16, then 128 | 4 = 132.
    unsigned v = m >> 3;
    return static_cast<uint8_t>(v << 3 | v >> 2);
}

// rgb must hold width * height * 3 bytes, top row first.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // libpng reports an error by jumping back here, so this must come before the calls that write.
    // png, info and file are not changed afterwards and still hold their values for the clean-up.
    if (setjmp(png_jmpbuf(png))) {  // libpng's error exit
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show up only now.
    return std::fclose(file) == 0;
}

}  // namespace

Strip renderStrip(const std::string& text) {
    using namespace parlando;
    Strip strip{0, std::vector<uint8_t>(Rows * StripWidth, 0)};
    for (unsigned char c : text) {
        // The table's last entry is just an end marker, so codes from 127 up have no glyph and are
        // skipped. Reading the text as unsigned char keeps bytes above 127 from turning negative.
        if (c >= overlayGlyphEntryCount(OverlayFont) - 1) continue;
        const int w = static_cast<int>(overlayGlyphWidth(OverlayFont, c));
        if (strip.width + w > StripWidth) break;
        const uint8_t* glyph = overlayGlyph(OverlayFont, c);
        for (int y = 0; y < Rows; ++y) {
            // The glyph's stride is its own width, the strip's is 256: row 2, column 3 of a glyph
            // placed at 20 lands at 2 * 256 + 20 + 3 = 535.
            for (int x = 0; x < w; ++x) strip.grey[y * StripWidth + strip.width + x] = fiveBitLevel(glyph[y * w + x]);
        }
        strip.width += w;
    }
    return strip;
}

bool savePreview(const std::string& path, const std::vector<Strip>& strips, int scale) {
    const int bar = 2;
    const int width = StripWidth * scale;
    // At scale 4 a band is (16 + 2) * 4 = 72 rows, so the third strip starts at row 144.
    const int band = (Rows + bar) * scale;
    const int height = band * static_cast<int>(strips.size());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (size_t s = 0; s < strips.size(); ++s) {
        const int y0 = static_cast<int>(s) * band;
        for (int y = 0; y < Rows * scale; ++y) {
            for (int x = 0; x < width; ++x) {
                // Integer division repeats each sample scale times both ways: at scale 4, columns
                // 8 to 11 show sample 2.
                uint8_t v = strips[s].grey[(y / scale) * StripWidth + x / scale];
                // Past the text's width the strip is not copied: show the game's side as dark blue.
                if (x / scale >= strips[s].width) put(x, y0 + y, 0, 0, 60);
                else put(x, y0 + y, v, v, v);
            }
        }
        for (int y = Rows * scale; y < band; ++y) {
            for (int x = 0; x < strips[s].width * scale; ++x) put(x, y0 + y, 128, 128, 128);
        }
    }
    return writePng(path, width, height, rgb);
}

}  // namespace fonttest
