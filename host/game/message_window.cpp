/*
 * Lays typed characters out into lines and paints the last of them into a 15-bit frame buffer. The
 * typing side appends to the last entry of lines_ and keeps lineWidth_ as that entry's width in
 * pixels, and painting reads the lines without changing them. There is at least one line from
 * construction on, which the use of lines_.back() relies on.
 */
#include "game/message_window.h"

#include <algorithm>

#include "game/game_titles.h"
#include "game/message_font.h"

namespace game {
namespace {

constexpr uint32_t WindowLevel = WindowColour & 31;
constexpr uint32_t TextLevel = 31;

uint32_t widthOf(std::string_view text) {
    uint32_t width = 0;
    for (char c : text) width += messageGlyphWidth(uint8_t(c));
    return width;
}

// Coverage m of white text over the window's grey, in each of the three channels.
uint16_t blended(uint8_t coverage) {
    // Adding 127 rounds to the nearest level. WindowLevel is 3, so coverage 255 gives 31 and
    // coverage 128 gives 3 + 3711 / 255 = 17.
    const uint32_t level = WindowLevel + ((TextLevel - WindowLevel) * coverage + 127) / 255;
    return uint16_t(0x8000 | level << 10 | level << 5 | level);
}

void paintGlyph(uint16_t* frameBuffer, uint32_t left, uint32_t top, uint8_t code) {
    const uint32_t width = messageGlyphWidth(code);
    const uint8_t* samples = messageGlyph(code);
    for (uint32_t row = 0; row < MessageGlyphRows; ++row)
        for (uint32_t column = 0; column < width; ++column) {
            const uint8_t coverage = samples[row * width + column];
            if (coverage != 0) frameBuffer[(top + row) * FrameStride + left + column] = blended(coverage);
        }
}

}  // namespace

void MessageWindow::clear() {
    lines_.assign(1, std::string());
    lineWidth_ = 0;
    wrapped_ = false;
}

void MessageWindow::breakLine() {
    lines_.emplace_back();
    lineWidth_ = 0;
    wrapped_ = false;
}

void MessageWindow::type(uint8_t character, std::string_view wordAhead) {
    std::string& line = lines_.back();
    const uint32_t width = messageGlyphWidth(character);
    if (character == ' ') {
        if (line.empty() && wrapped_) return;  // the space a wrapped line begins after
        // A space that would cross the edge is dropped and opens the next line instead. With
        // wrapped_ set, further spaces are dropped too until a character is typed.
        if (lineWidth_ + width > TextWidth) {
            breakLine();
            wrapped_ = true;
            return;
        }
    } else {
        const bool startsWord = line.empty() || line.back() == ' ';
        const uint32_t needed = startsWord ? width + widthOf(wordAhead) : width;
        // Inside a word only the character counts: a word longer than a line breaks at the edge.
        if (!line.empty() && lineWidth_ + needed > TextWidth) {
            breakLine();
            wrapped_ = true;
        }
    }
    // breakLine() may have moved the vector's strings, so the reference `line` is no longer usable
    // here and the last line is looked up again.
    lines_.back().push_back(char(character));
    lineWidth_ += width;
}

void MessageWindow::paint(uint16_t* frameBuffer) const {
    for (uint32_t row = WindowTop; row < WindowTop + WindowHeight; ++row)
        std::fill_n(frameBuffer + row * FrameStride + WindowLeft, WindowWidth, WindowColour);
    const size_t first = lines_.size() > VisibleLines ? lines_.size() - VisibleLines : 0;
    for (size_t i = first; i < lines_.size(); ++i) {
        uint32_t left = TextLeft;
        const uint32_t top = TextTop + uint32_t(i - first) * LinePitch;
        for (char c : lines_[i]) {
            paintGlyph(frameBuffer, left, top, uint8_t(c));
            left += messageGlyphWidth(uint8_t(c));
        }
    }
}

}  // namespace game
