// fontgen: renders a scalable font into the plug-in's overlay font table (plugin/game/overlay_font.cpp).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "font_source.h"
#include "glyph_raster.h"
#include "glyph_widths.h"

namespace {

constexpr const char* Usage =
    "usage: fontgen FONT OUTPUT\n"
    "Renders the scalable font FONT into the overlay font table and writes it as C++ source to OUTPUT.\n"
    "The plug-in's font is regenerated from the repository root with\n"
    "  build/bin/fontgen /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf plugin/game/overlay_font.cpp\n";

fontgen::GlyphSet renderFont(const std::string& fontPath) {
    fontgen::GlyphRaster raster(fontPath);
    std::array<double, fontgen::GlyphCount> advances{};
    for (int c = fontgen::FirstPrintable; c < fontgen::GlyphCount; ++c) advances[c] = raster.advance(c);
    auto widths = fontgen::chooseWidths(advances);
    if (!widths) throw std::runtime_error("fontgen: the glyphs of " + fontPath + " cannot share the table's width");

    fontgen::GlyphSet glyphs;
    for (int c = 0; c < fontgen::GlyphCount; ++c) {
        glyphs[c] = c < fontgen::FirstPrintable ? raster.box((*widths)[c]) : raster.render(c, (*widths)[c]);
    }
    return glyphs;
}

// Writes beside the target and renames, so a failed run never leaves a partial source file.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::filesystem::remove(temp);
            throw std::runtime_error("fontgen: cannot write " + temp.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::filesystem::remove(temp, error);
        throw std::runtime_error("fontgen: cannot write " + path.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << Usage;
        return 0;
    }
    if (argc != 3) {
        std::cout << Usage;
        return 1;
    }
    try {
        const std::string fontPath = argv[1];
        const std::string source =
            fontgen::overlayFontSource(renderFont(fontPath), std::filesystem::path(fontPath).filename().string());
        writeFile(argv[2], source);
        std::cout << "fontgen: wrote " << argv[2] << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cout << e.what() << "\n";
        return 1;
    }
}
