// Start-up's steps that tests reach one by one.
#pragma once

namespace parlando {

// True only when the folder opened and its descriptor closed again.
bool probeClipFolder(const char* path);

// Steps 3 and 4: reads the disc ID and fills the game and clip folder; false when unknown.
bool detectGame();

// Steps 6 to 8: the pack's tag, or else the first clip folder present, chooses the format.
bool chooseClipFormat();

}  // namespace parlando
