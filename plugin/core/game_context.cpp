#include "core/game_context.h"

namespace parlando {

GameContext gameContext;

}  // namespace parlando
