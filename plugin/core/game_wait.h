// The plug-in's own small thread that waits for the game's main module when the loader started
// the plug-in before it was loaded, then runs the rest of start-up with it.
#pragma once

namespace parlando {

// Starts the waiting thread; false when it could not be started (the plug-in stays idle).
bool startGameWait();

// Ends the waiting thread, waiting for a start-up it is running, and deletes it.
void stopGameWait();

}  // namespace parlando
