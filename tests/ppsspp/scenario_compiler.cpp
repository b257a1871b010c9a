// ppsspp-scenario SCRIPT OUT [SCREENSHOT_TICK]: parses a scenario script with the desktop game
// stand-in's parser and writes its steps in the form the test game reads from its disc
// (tests/ppsspp/game/scenario_file.h). One line and status 1 on an error; no file is left then.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/scenario.h"

namespace {

constexpr uint32_t ScenarioMagic = 0x43534C50;  // "PLSC"

void putWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i)));
}

std::string scenarioFile(const game::Scenario& scenario, uint32_t screenshotTick) {
    std::string out;
    putWord(out, ScenarioMagic);
    putWord(out, screenshotTick);
    putWord(out, uint32_t(scenario.steps.size()));
    for (const game::ScenarioStep& step : scenario.steps) {
        putWord(out, uint32_t(step.kind));
        putWord(out, step.number);
        putWord(out, uint32_t(step.line));
        putWord(out, uint32_t(step.text.size()));
        out += step.text;
        out.append((4 - step.text.size() % 4) % 4, '\0');
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cout << "usage: ppsspp-scenario SCRIPT OUT [SCREENSHOT_TICK]\n";
        return 1;
    }
    const std::filesystem::path output = argv[2];
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw game::ScenarioError(std::string(argv[1]) + ": cannot be read");
        std::ostringstream source;
        source << in.rdbuf();
        const game::Scenario scenario =
            game::parseScenario(source.str(), std::filesystem::path(argv[1]).filename().string());
        const uint32_t tick = argc == 4 ? uint32_t(std::stoul(argv[3], nullptr, 0)) : 0;
        const std::string bytes = scenarioFile(scenario, tick);
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        if (!(out << bytes) || !out.flush()) throw game::ScenarioError(output.string() + ": cannot be written");
    } catch (const std::exception& error) {
        std::cout << "ppsspp-scenario: " << error.what() << "\n";
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        return 1;
    }
    return 0;
}
