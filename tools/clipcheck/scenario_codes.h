// The voice codes of the scenario files the game plays: every regular file of a folder (one
// level), or, in a game disc image, each scenario its file list "data.lst" names, taken where the
// game takes it: from the first mc1 file entry of that name that discsplice has not marked, else
// from the last "bin" record of the name.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "voice_codes.h"

namespace clipcheck {

struct CodeUse {
    std::string code;    // "#00042v"
    uint32_t number;
    std::string digits;
    std::vector<std::string> files;  // where it stands, each once
    size_t count = 0;
};

struct ScenarioCodes {
    size_t files = 0;
    std::map<std::string, CodeUse> codes;  // by the code as written
};

// Nothing, with `error` set, when the path is neither a folder nor a readable disc image.
std::optional<ScenarioCodes> readScenarioCodes(const std::filesystem::path& path, std::string& error);

}  // namespace clipcheck
