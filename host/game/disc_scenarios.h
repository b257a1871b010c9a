// How the game stand-in loads a scenario from its disc. This is the stand-in's model, made so
// that the disc inserter's changes decide what the game reads; the real games' loaders are not
// known here (docs/game-stand-in.md).
//
// The file list "disc0:/PSP_GAME/USRDIR/data.lst" names every data file with its extension
// number, size and start sector. Scenario NAME.bin is taken from the first mc1 file entry
// named exactly "NAME.bin" (that copy overrides the disc's), else from the last "bin" record
// named NAME, read at its sector. An entry whose name was marked with "_" no longer matches.
// A record whose sectors the disc cannot give, or an mc1 entry that runs past its file, stops
// the load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace game {

inline constexpr const char* FileListPath = "disc0:/PSP_GAME/USRDIR/data.lst";

struct DiscScenario {
    std::string source;  // the scenario script
    std::string origin;  // where it came from, for the trace: "mc1 NAME entry J" or "bin sector S"
};

// Null with `why` set when the file list or the scenario cannot be found or read.
std::optional<DiscScenario> loadScenarioFromDisc(const std::string& name, std::string& why);

}  // namespace game
