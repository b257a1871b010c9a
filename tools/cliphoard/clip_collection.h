// Collecting the clips of one folder, per format and by voice id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace cliphoard {

// Voice id -> clip file, ascending by id.
using ClipList = std::map<uint32_t, std::filesystem::path>;

// Extension (".at3", ".ogg", ".wav") -> its clips; byte-wise order gives at3, ogg, wav.
using ClipFormatMap = std::map<std::string, ClipList>;

ClipFormatMap emptyClipFormatMap();

// Takes the clips of one level of `folder` in listing order. A voice id already taken in
// its format is reported and skipped. False (after an error line) when the folder
// cannot be listed.
bool collectClips(const std::filesystem::path& folder, ClipFormatMap& formats, std::ostream& out);

}  // namespace cliphoard
