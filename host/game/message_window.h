// The message window as the game draws it: a box near the bottom of the screen and the page's
// text as typed so far, wrapped at spaces to the box's width. When more lines than the box holds
// have been typed, the last ones show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

inline constexpr uint32_t WindowLeft = 16, WindowTop = 200, WindowWidth = 448, WindowHeight = 64;
inline constexpr uint32_t TextLeft = WindowLeft + 12, TextTop = WindowTop + 3, TextWidth = WindowWidth - 24;
inline constexpr uint32_t LinePitch = 19;
inline constexpr uint32_t VisibleLines = 3;
inline constexpr uint16_t WindowColour = 0x8C63;  // dark grey, alpha bit set

class MessageWindow {
public:
    // A new page (or no message): no text.
    void clear();
    // A character the text routine typed. `wordAhead` is the rest of its word in the text, so a
    // word that will not fit the line moves to the next one before it is half typed.
    void type(uint8_t character, std::string_view wordAhead);
    void breakLine();

    // The box and the last lines of the page into a frame buffer of FrameStride pixels a row.
    void paint(uint16_t* frameBuffer) const;

    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_{1};
    uint32_t lineWidth_ = 0;
    bool wrapped_ = false;  // the current line began where a word moved down
};

}  // namespace game
