// Start-up's steps that tests reach one by one.
#pragma once

namespace parlando {

// True only when the folder opened and its descriptor closed again.
bool probeClipFolder(const char* path);

// Steps 3 and 4: reads the disc ID and fills the game and clip folder (on the storage the module
// was started from); false when unknown.
bool detectGame();

// Steps 6 to 8: the pack's tag, or else the first clip folder present, chooses the format.
bool chooseClipFormat();

// Everything after the game's module was found: the format, the settings file, the patches, the
// engine, the overlay and the banner. Stops early, leaving the plug-in idle, where start-up does.
void startUp();

// Tells a watcher where start-up stopped (sys/observation.h).
void reportStartUp();

}  // namespace parlando
