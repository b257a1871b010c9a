// ppsspp-scenario SCRIPT OUT [SCREENSHOT_TICK...]: parses a scenario script with the desktop game
// stand-in's parser and writes its steps in the form the test game reads from its disc
// (tests/ppsspp/game/scenario_file.h). One line and status 1 on an error; no file is left then.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/scenario.h"

namespace {

constexpr uint32_t ScenarioMagic = 0x43534C50;  // "PLSC"
constexpr size_t MaxScreenshots = 16;             // as many as the test game keeps

void putWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i)));
}

std::string scenarioFile(const game::Scenario& scenario, const std::vector<uint32_t>& screenshotTicks) {
    std::string out;
    putWord(out, ScenarioMagic);
    putWord(out, uint32_t(screenshotTicks.size()));
    for (uint32_t tick : screenshotTicks) putWord(out, tick);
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
    if (argc < 3 || size_t(argc - 3) > MaxScreenshots) {
        std::cout << "usage: ppsspp-scenario SCRIPT OUT [SCREENSHOT_TICK...] (at most " << MaxScreenshots << " ticks)\n";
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
        std::vector<uint32_t> ticks;
        for (int k = 3; k < argc; ++k) ticks.push_back(uint32_t(std::stoul(argv[k], nullptr, 0)));
        const std::string bytes = scenarioFile(scenario, ticks);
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
