#include "placement.h"

#include <algorithm>

#include "failure.h"
#include "messages.h"

namespace discsplice {
namespace {

// New copies go only behind everything the image holds or anything leads to: its last byte, its
// volume, its trees and every record, whatever the file list does not know of (a boot image, UDF
// anchors, checksum tags, an appended partition, an earlier session) included. The sectors of a
// replaced copy stay as they are, so records keep leading to whole copies until the file list is
// written back and a run that stops at any point leaves every record pointing at a complete copy.
std::uint64_t firstNewSector(const std::vector<FileRecord>& records, const PlacementArea& area) {
    std::uint64_t start = area.imageEnd;
    for (const FileRecord& record : records) start = std::max(start, record.sector + sectorSpan(record.size));
    return start;
}

// A copy an earlier run left in place, byte for byte, is kept at its sector and not rewritten: a
// repeated run with the same files places them where they are and changes nothing. A record that
// leads to the game's own files or trees gets a new copy.
bool keptInPlace(const std::string& name, const FileRecord& record, const ScenarioEntry& entry,
                 const PlacementArea& area, const CopyInPlace& copyInPlace) {
    return record.size == entry.size && record.sector >= area.ownCopiesFrom && copyInPlace(name, record, entry);
}

}  // namespace

Placement planPlacement(ScenarioTable& table, const std::vector<FileRecord>& records, const PlacementArea& area,
                        const CopyInPlace& copyInPlace) {
    const std::uint64_t start = firstNewSector(records, area);
    std::uint64_t next = start;
    std::uint64_t end = 0;
    for (auto& [name, entry] : table) {
        if (!entry.record) continue;
        const FileRecord& record = records[*entry.record];
        const std::uint64_t span = sectorSpan(entry.size);
        entry.alreadyInPlace = keptInPlace(name, record, entry, area, copyInPlace);
        std::uint64_t sector = record.sector;
        if (!entry.alreadyInPlace) {
            if (next + span + area.trailingSectors > MaxImageSectors) throw Failure(std::string(messages::ImageFull) + name);
            sector = next;
            next += span;
        }
        entry.sector = static_cast<std::uint32_t>(sector);
        end = std::max(end, sector + span);
    }
    return {end, next == start ? 0 : next};
}

}  // namespace discsplice
