/*
 * Passes over the records once, linking bin records to table entries and collecting mc1 records.
 * Both are kept as indices into the given vector, so its order must not change while they are in
 * use.
 */
#include "record_scan.h"

#include <algorithm>

namespace discsplice {

RecordScan scanRecords(const std::vector<FileRecord>& records, const ExtensionNumbers& extensions,
                       ScenarioTable& table) {
    RecordScan scan;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FileRecord& record = records[i];
        if (record.extension == extensions.bin) {
            const auto entry = table.find(record.name + ".bin");
            if (entry != table.end()) entry->second.record = i;
            continue;
        }
        if (record.extension == extensions.mc1) scan.mc1Records.push_back(i);
        // Not reached for bin records, so their sectors do not raise the start. A record of 4096
        // bytes at sector 100 spans 3 sectors and raises it to at least 103.
        scan.firstFree = std::max(scan.firstFree, record.sector + sectorSpan(record.size));
    }
    return scan;
}

}  // namespace discsplice
