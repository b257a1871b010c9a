// Scenario scripts: a text format, one step a line, that plays the game's dialog paths
// (docs/scenario-format.md describes it).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/dialog_game.h"

namespace game {

// A script that cannot be read or a step that cannot be done, with its file and line.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class StepKind { Message, Text, Command, Close, Ticks, Hold, Release, Press, WaitPage, WaitClose, WaitText, Speed };

struct ScenarioStep {
    StepKind kind;
    int line;
    uint32_t number;  // command code, frame count or limit, buttons, characters a frame
    std::string text;
};

struct Scenario {
    std::string name;  // for messages: the file's name
    std::vector<ScenarioStep> steps;
};

inline constexpr uint32_t DefaultWaitFrames = 900;  // 30 seconds

Scenario parseScenario(const std::string& source, const std::string& name);
// Plays every step; the game's faults and steps that cannot be done end it with a ScenarioError.
void playScenario(const Scenario& scenario, DialogGame& game);

}  // namespace game
