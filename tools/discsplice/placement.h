#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "extent.h"
#include "file_list.h"
#include "scenario_table.h"

namespace discsplice {

// Copies end at or below 4 GiB, so every byte position fits 32 bits; that also keeps every start
// sector well inside the record's 24-bit sector field.
inline constexpr std::uint64_t MaxImageSectors = std::uint64_t{1} << 21;

struct PlacementArea {
    std::uint64_t firstFree = 0;         // E
    std::uint64_t descriptorsEnd = 0;    // nothing is ever placed below it
    Extent fileList;                     // sectors of "data.lst" itself
    std::vector<Extent> volume;          // every sector the image's directory trees take
};

// Tells whether the image already holds, at the record's sector, exactly the copy that placing the
// entry would write there (its bytes, then zeros to the end of its span).
using CopyInPlace = std::function<bool(const std::string& name, const FileRecord&, const ScenarioEntry&)>;

// Works out, before anything is written, the sector of every entry that has a record, in key order.
// Throws Failure when E lies below the descriptors' end and a file is to be added, or when a copy would end
// past MaxImageSectors.
// Returns the first sector behind every copy and behind E, for the volume space size.
std::uint64_t planPlacement(ScenarioTable& table, const std::vector<FileRecord>& records,
                            const PlacementArea& area, const CopyInPlace& copyInPlace);

}  // namespace discsplice
