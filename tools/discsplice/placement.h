#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "file_list.h"
#include "scenario_table.h"

namespace discsplice {

// Copies end at or below 4 GiB, so every byte position fits 32 bits; that also keeps every start
// sector well inside the record's 24-bit sector field.
inline constexpr std::uint64_t MaxImageSectors = std::uint64_t{1} << 21;

struct PlacementArea {
    // Behind the image file's last byte, its volume, and every sector its directory trees list.
    std::uint64_t imageEnd = 0;
    // Behind E and every sector the directory trees list: a record leading there leads to a copy this
    // program placed, since nothing else it knows of lies there.
    std::uint64_t ownCopiesFrom = 0;
    // Sectors that must fit behind the last new copy.
    std::uint64_t trailingSectors = 0;
};

struct Placement {
    std::uint64_t copiesEnd = 0;     // behind every copy, new or kept; 0 when no entry has a record
    std::uint64_t newCopiesEnd = 0;  // behind the new copies, where the trailing sectors go; 0 when there are none
};

// Tells whether the image already holds, at the record's sector, exactly the copy that placing the
// entry would write there (its bytes, then zeros to the end of its span).
using CopyInPlace = std::function<bool(const std::string& name, const FileRecord&, const ScenarioEntry&)>;

// Works out, before anything is written, the sector of every entry that has a record, in key order.
// Throws Failure when a copy, with the trailing sectors behind it, would end past MaxImageSectors.
Placement planPlacement(ScenarioTable& table, const std::vector<FileRecord>& records,
                            const PlacementArea& area, const CopyInPlace& copyInPlace);

}  // namespace discsplice
