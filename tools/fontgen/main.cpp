// fontgen: renders a scalable font into one of the project's font tables: the strip's
// (plugin/game/generated/overlay_font.gen.cpp) or the message window's
// (host/game/generated/message_font.gen.cpp).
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
    "usage: fontgen [--message-window] FONT OUTPUT\n"
    "Renders the scalable font FONT into the overlay font table (with --message-window: the game\n"
    "stand-in's message window font table) and writes it as C++ source to OUTPUT.\n"
    "The two tables are regenerated from the repository root with\n"
    "  build/bin/fontgen /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf plugin/game/generated/overlay_font.gen.cpp\n"
    "  build/bin/fontgen --message-window /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
    "host/game/generated/message_font.gen.cpp\n";

// Codes below FirstPrintable are not asked of the raster; the value-initialised array leaves their
// advance at 0.
std::array<double, fontgen::GlyphCount> advancesOf(fontgen::GlyphRaster& raster) {
    std::array<double, fontgen::GlyphCount> advances{};
    for (int c = fontgen::FirstPrintable; c < fontgen::GlyphCount; ++c) advances[c] = raster.advance(c);
    return advances;
}

std::string overlayFont(const std::string& fontPath, const std::string& fontName) {
    fontgen::GlyphRaster raster(fontPath, fontgen::OverlayCell);
    // chooseWidths may come back empty, and that ends the run here, before any glyph is rendered.
    auto widths = fontgen::chooseWidths(advancesOf(raster));
    if (!widths) throw std::runtime_error("fontgen: the glyphs of " + fontPath + " cannot share the table's width");
    fontgen::GlyphSet glyphs;
    for (int c = 0; c < fontgen::GlyphCount; ++c) {
        // Codes below FirstPrintable get a box in place of a font glyph, drawn at the width chosen
        // for that code, so every entry of the set is filled.
        glyphs[c] = c < fontgen::FirstPrintable ? raster.box((*widths)[c]) : raster.render(c, (*widths)[c]);
    }
    return fontgen::overlayFontSource(glyphs, fontName);
}

std::string messageFont(const std::string& fontPath, const std::string& fontName) {
    fontgen::GlyphRaster raster(fontPath, fontgen::MessageCell);
    const std::array<int, fontgen::GlyphCount> widths = fontgen::naturalWidths(advancesOf(raster));
    fontgen::GlyphSet glyphs;
    // Starts at FirstPrintable, so the entries below it stay as GlyphSet default-constructs them.
    // Unlike the overlay table there is no box and no failing width choice.
    for (int c = fontgen::FirstPrintable; c < fontgen::GlyphCount; ++c) glyphs[c] = raster.render(c, widths[c]);
    return fontgen::messageFontSource(glyphs, fontName);
}

// Writes beside the target and renames, so a failed run never leaves a partial source file.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temp = path;
    // Appends rather than replaces the extension: "a.gen.cpp" becomes "a.gen.cpp.tmp" in the same
    // directory, which keeps the rename within one directory.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing first flushes the buffer, so a full disk shows in the stream state tested next.
        out.close();
        if (!out) {
            std::filesystem::remove(temp);
            throw std::runtime_error("fontgen: cannot write " + temp.string());
        }
    }
    std::error_code error;
    // The error_code overload does not throw, which leaves the chance to remove the temporary file
    // before reporting.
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
    const bool window = argc == 4 && std::string(argv[1]) == "--message-window";
    if (argc != 3 && !window) {
        std::cout << Usage;
        return 1;
    }
    try {
        // FONT and OUTPUT are the last two arguments in both forms: argv[1] and argv[2] when argc
        // is 3, argv[2] and argv[3] when it is 4.
        const std::string fontPath = argv[argc - 2];
        const std::string fontName = std::filesystem::path(fontPath).filename().string();
        // The whole source text is built before writeFile is entered, so a font that fails to
        // render leaves an existing OUTPUT untouched.
        writeFile(argv[argc - 1], window ? messageFont(fontPath, fontName) : overlayFont(fontPath, fontName));
        std::cout << "fontgen: wrote " << argv[argc - 1] << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cout << e.what() << "\n";
        return 1;
    }
}
