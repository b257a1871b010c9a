#include "placement.h"

#include <algorithm>

#include "failure.h"
#include "messages.h"

namespace discsplice {
namespace {

// Sectors are free from E on, except where a file or directory of the image lies, whether the file list
// names it or not, and where a record or the file list still leads. Records keep their sectors out of
// reach until the file list is written back, so a run that stops at any point leaves every record
// pointing at a complete copy, and copies of an earlier run that this run does not replace survive.
// A copy that an earlier run left in place, byte for byte, is kept at its sector and not rewritten:
// a repeated run with the same files places them where they are and changes nothing.
std::vector<Extent> takenExtents(const std::vector<FileRecord>& records, const PlacementArea& area) {
    std::vector<Extent> taken;
    const auto keep = [&](Extent extent) {
        if (extent.end > area.firstFree) taken.push_back({std::max(extent.start, area.firstFree), extent.end});
    };
    for (const FileRecord& record : records) keep({record.sector, record.sector + sectorSpan(record.size)});
    keep(area.fileList);
    for (const Extent& extent : area.volume) keep(extent);
    std::sort(taken.begin(), taken.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
    return taken;
}

// Lowest start from E on where span sectors meet no taken extent; taken is sorted by start.
std::uint64_t firstFit(const std::vector<Extent>& taken, std::uint64_t from, std::uint64_t span) {
    std::uint64_t start = from;
    for (const Extent& extent : taken) {
        if (start + span <= extent.start) break;
        start = std::max(start, extent.end);
    }
    return start;
}

void take(std::vector<Extent>& taken, Extent extent) {
    const auto at = std::upper_bound(taken.begin(), taken.end(), extent,
                                     [](const Extent& a, const Extent& b) { return a.start < b.start; });
    taken.insert(at, extent);
}

bool keptInPlace(const std::string& name, const FileRecord& record, const ScenarioEntry& entry,
                 const PlacementArea& area, const CopyInPlace& copyInPlace) {
    const Extent extent{record.sector, record.sector + sectorSpan(entry.size)};
    return record.size == entry.size && record.sector >= area.firstFree && !overlaps(extent, area.fileList) &&
           copyInPlace(name, record, entry);
}

std::uint64_t placeNewCopy(std::vector<Extent>& taken, const std::string& name, std::uint64_t span,
                           const PlacementArea& area) {
    const std::uint64_t start = firstFit(taken, area.firstFree, span);
    if (start + span > MaxImageSectors) throw Failure(std::string(messages::ImageFull) + name);
    take(taken, {start, start + span});
    return start;
}

}  // namespace

std::uint64_t planPlacement(ScenarioTable& table, const std::vector<FileRecord>& records,
                            const PlacementArea& area, const CopyInPlace& copyInPlace) {
    std::vector<Extent> taken = takenExtents(records, area);
    std::uint64_t end = area.firstFree;
    for (auto& [name, entry] : table) {
        if (!entry.record) continue;
        if (area.firstFree < area.descriptorsEnd) throw Failure(std::string(messages::NoFreeSector));
        const FileRecord& record = records[*entry.record];
        const std::uint64_t span = sectorSpan(entry.size);
        entry.alreadyInPlace = keptInPlace(name, record, entry, area, copyInPlace);
        const std::uint64_t sector = entry.alreadyInPlace ? record.sector : placeNewCopy(taken, name, span, area);
        entry.sector = static_cast<std::uint32_t>(sector);
        end = std::max(end, sector + span);
    }
    return end;
}

}  // namespace discsplice
