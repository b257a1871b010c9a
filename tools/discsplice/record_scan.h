#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_list.h"
#include "scenario_table.h"

namespace discsplice {

struct RecordScan {
    std::vector<std::size_t> mc1Records;  // indexes into the records, in file-list order
    std::uint64_t firstFree = 0;          // E: behind the end of every listed file that is not a "bin"
};

// Attaches to each scenario entry the last "bin" record whose name plus ".bin" is its key, and finds
// the mc1 files and the first free sector.
RecordScan scanRecords(const std::vector<FileRecord>& records, const ExtensionNumbers& extensions,
                       ScenarioTable& table);

}  // namespace discsplice
