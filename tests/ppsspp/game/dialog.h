// The game's dialog system, frame by frame, as the desktop game stand-in plays it: script
// commands, a message whose text the text routine types a few bytes a frame, page ends that wait
// for Circle, page switches and the close, the player's buttons, the tick counter and the frame
// routine, every step through the game's site code. A frame lasts two vertical blanks, so the
// game's counter moves 30 times a second.
#pragma once

#include <cstdint>

namespace testgame {

inline constexpr uint32_t ButtonCircle = 0x2000;
inline constexpr uint32_t TextCapacity = 0x10000;

void openMessage(uint32_t code, const char* text, uint32_t length);
void addText(const char* text, uint32_t length);
void closeMessage();
void runScriptCommand(uint32_t code);
void holdButtons(uint32_t buttons);
void releaseButtons(uint32_t buttons);
void pressButtons(uint32_t buttons);
void setCharactersPerFrame(uint32_t characters);
// When the frame of one of these ticks has been shown, the emulator saves a screenshot of it, to
// the same file each time: the game stands still until the stage has taken the file away and
// left "ms0:/SHOT<tick>" on the memory stick.
void setScreenshotTicks(const uint32_t* ticks, uint32_t count);

void runFrame();

bool messageOpen();
bool textTyped();
uint32_t pagesLeft();

void setUpDialog();

}  // namespace testgame
