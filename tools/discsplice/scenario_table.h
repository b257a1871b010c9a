#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace discsplice {

// A scenario file as listed: its contents are read only when its copy is compared or written.
struct ScenarioEntry {
    std::filesystem::path path;
    std::uint32_t size = 0;
    std::optional<std::size_t> record;  // index of the file record this file replaces
    std::uint32_t sector = 0;           // start sector of its copy, once planned
    bool alreadyInPlace = false;        // an earlier run left this very copy at that sector
};

// Keyed by file name; std::string orders by unsigned byte values, which is the order of placement.
using ScenarioTable = std::map<std::string, ScenarioEntry>;

// Takes every regular file of the folder itself (not of subfolders) and prints "Scn File Found :"
// for each. A folder that cannot be listed yields nothing; a file that cannot be opened, or that is
// a FIFO or a device by the time it is opened, is passed over. Throws Failure for a file of 4 GiB or
// more, which no record's size field can hold.
ScenarioTable collectScenarioFiles(const std::filesystem::path& folder, std::ostream& out);

}  // namespace discsplice
