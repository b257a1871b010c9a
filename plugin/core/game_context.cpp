/*
 * Holds the shared game context and turns "ms0:" paths into "ef0:" ones in place.
 */
#include "core/game_context.h"

namespace parlando {

GameContext gameContext;

void placeOnStorage(char* path) {
    if (gameContext.storage != Storage::Internal) return;
    path[0] = 'e';
    path[1] = 'f';
}

}  // namespace parlando
