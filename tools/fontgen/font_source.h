// Writes the overlay font table as the plug-in's C++ source file.
#pragma once

#include <string>

#include "font_layout.h"

namespace fontgen {

// The whole of overlay_font.cpp: offset table and glyphs, each glyph commented with its code
// and width. fontName is recorded in the file's header note.
std::string overlayFontSource(const GlyphSet& glyphs, const std::string& fontName);

}  // namespace fontgen
