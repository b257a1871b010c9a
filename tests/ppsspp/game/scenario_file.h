// The scenario as the test game reads it from its disc: the steps of a scenario script, parsed
// on the desktop. Little-endian words: the magic, the number of ticks whose screen is saved (at
// most MaxScreenshots) and those ticks, the step count, then per step its kind, number and line,
// the text's length and the text, padded to a whole word.
#pragma once

#include <cstdint>

namespace testgame {

inline constexpr uint32_t ScenarioMagic = 0x43534C50;  // "PLSC"
inline constexpr uint32_t MaxScreenshots = 16;
inline constexpr const char* ScenarioPath = "disc0:/PSP_GAME/USRDIR/SCENARIO.BIN";

// The desktop's step kinds, in their order.
enum class StepKind : uint32_t { Message, Text, Command, Close, Ticks, Hold, Release, Press, WaitPage, WaitClose, WaitText, Speed };

}  // namespace testgame
