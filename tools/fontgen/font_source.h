// Writes a font table as C++ source: the strip's for the plug-in, the message window's for the
// game stand-in.
#pragma once

#include <string>

#include "font_layout.h"

namespace fontgen {

// The whole of plugin/game/generated/overlay_font.gen.cpp: offset table and glyphs, each glyph commented with
// its code and width. fontName is recorded in the file's header note.
std::string overlayFontSource(const GlyphSet& glyphs, const std::string& fontName);

// The whole of host/game/generated/message_font.gen.cpp, in the same layout with rows of the message cell;
// the control codes have no glyph (width 0).
std::string messageFontSource(const GlyphSet& glyphs, const std::string& fontName);

}  // namespace fontgen
