// Naming rule of clip files: "v" + 1 to 9 digits (not all zero) + ".at3", ".ogg" or ".wav".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cliphoard {

struct ClipName {
    std::string extension;  // ".at3", ".ogg" or ".wav"
    uint32_t voiceId;
};

// The clip a file name stands for, or nothing when the name breaks the rule.
std::optional<ClipName> parseClipName(const std::filesystem::path& fileName);

}  // namespace cliphoard
