#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace discsplice {

struct ScenarioEntry {
    std::vector<std::uint8_t> contents;  // the whole file; shorter than 4 GiB
    std::optional<std::size_t> record;   // index of the file record this file replaces
    std::uint32_t sector = 0;            // start sector of its copy, once planned
    bool alreadyInPlace = false;         // an earlier run left this very copy at that sector
};

// Keyed by file name; std::string orders by unsigned byte values, which is the order of placement.
using ScenarioTable = std::map<std::string, ScenarioEntry>;

// Reads every regular file of the folder itself (not of subfolders) and prints "Scn File Found :"
// for each. A folder that cannot be listed yields nothing, a file that cannot be opened is passed
// over. Throws Failure for a file of 4 GiB or more, which no record's size field can hold.
ScenarioTable collectScenarioFiles(const std::filesystem::path& folder, std::ostream& out);

}  // namespace discsplice
