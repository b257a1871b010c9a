// Collecting the clips of one folder, per format and by voice id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace cliphoard {

// A path as the file system spells it (wide on Windows). Kept as a plain string: a
// path object splits itself into components, which costs memory per clip.
using NativePath = std::filesystem::path::string_type;

// Voice id -> clip file, ascending by id.
using ClipList = std::map<uint32_t, NativePath>;

// Extension (".at3", ".ogg", ".wav") -> its clips; byte-wise order gives at3, ogg, wav.
using ClipFormatMap = std::map<std::string, ClipList>;

ClipFormatMap emptyClipFormatMap();

// Takes the clips of one level of `folder` in listing order. A voice id already taken in
// its format is reported and skipped. False (after an error line) when the folder
// cannot be listed.
bool collectClips(const std::filesystem::path& folder, ClipFormatMap& formats, std::ostream& out);

}  // namespace cliphoard
