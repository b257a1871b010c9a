#include "run.h"

#include <algorithm>
#include <ostream>
#include <set>

#include "code_page.h"
#include "disc_image.h"
#include "failure.h"
#include "file_list.h"
#include "head_scan.h"
#include "mc1_file.h"
#include "messages.h"
#include "placement.h"
#include "record_scan.h"
#include "scenario_table.h"

namespace discsplice {
namespace {

struct Counts {
    std::uint32_t added = 0;
    std::uint32_t notAdded = 0;
};

// True when the record's sectors hold the entry's bytes and then only zeros up to the end of the span.
bool copyInPlace(DiscImage& image, const FileRecord& record, const ScenarioEntry& entry) {
    const std::uint64_t spanBytes = sectorSpan(entry.contents.size()) * SectorBytes;
    if (record.size != entry.contents.size() || record.sector * SectorBytes + spanBytes > image.length()) {
        return false;
    }
    const std::vector<std::uint8_t> stored = image.readExtent(record.sector, spanBytes);
    const auto tail = stored.begin() + static_cast<std::ptrdiff_t>(entry.contents.size());
    return std::equal(entry.contents.begin(), entry.contents.end(), stored.begin()) &&
           std::all_of(tail, stored.end(), [](std::uint8_t byte) { return byte == 0; });
}

std::set<std::string, std::less<>> addedNames(const ScenarioTable& table) {
    std::set<std::string, std::less<>> names;
    for (const auto& [name, entry] : table) {
        if (entry.record) names.insert(name);
    }
    return names;
}

void rewriteMc1Files(DiscImage& image, const std::vector<FileRecord>& records, const RecordScan& scan,
                     const ScenarioTable& table) {
    const auto names = addedNames(table);
    for (const std::size_t index : scan.mc1Records) {
        const FileRecord& record = records[index];
        std::vector<std::uint8_t> mc1 = image.readExtent(record.sector, record.size);
        markMc1Entries(mc1, names);
        image.writeExtent(record.sector, mc1);
        image.flush();
    }
}

Counts placeFiles(DiscImage& image, const ScenarioTable& table, const std::vector<FileRecord>& records,
                  std::uint32_t binExtension, std::vector<std::uint8_t>& list, std::ostream& out) {
    Counts counts;
    for (const auto& [name, entry] : table) {
        if (!entry.record) {
            ++counts.notAdded;
            printNotAdded(out, name);
            continue;
        }
        if (!entry.alreadyInPlace) {
            image.writePlaced(entry.sector, entry.contents, sectorSpan(entry.contents.size()));
        }
        updateRecord(list, records[*entry.record].offset, static_cast<std::uint32_t>(entry.contents.size()),
                     binExtension, entry.sector);
        ++counts.added;
        printLine(out, messages::FileAdded, name);
    }
    return counts;
}

// Steps from the file list to the volume size. Every placement is planned before the first write;
// the file list is written only after every copy is complete and flushed.
Counts insertScenarioFiles(DiscImage& image, const FileListLocation& location, ScenarioTable& table,
                           std::ostream& out) {
    std::vector<std::uint8_t> list = image.readExtent(location.sector, location.length);
    const ExtensionNumbers extensions = readExtensionNumbers(list);
    if (extensions.bin == 0 || extensions.mc1 == 0) throw Failure(std::string(messages::ExtensionsNotFound));
    const std::vector<FileRecord> records = readRecords(list);
    const RecordScan scan = scanRecords(records, extensions, table);
    const PlacementArea area{scan.firstFree, volumeDescriptorsEnd(image.head()),
                             {location.sector, location.sector + sectorSpan(location.length)}};
    const std::uint64_t volumeEnd =
        planPlacement(table, records, area, [&image](const FileRecord& record, const ScenarioEntry& entry) {
            return copyInPlace(image, record, entry);
        });
    rewriteMc1Files(image, records, scan, table);
    const Counts counts = placeFiles(image, table, records, extensions.bin, list, out);
    image.writeExtent(location.sector, list);
    image.growVolume(static_cast<std::uint32_t>(volumeEnd));
    return counts;
}

int runOnImage(const std::string& isoPath, ScenarioTable& table, std::ostream& out, const ImageOpener& openImage) {
    std::unique_ptr<ImageStream> stream = openImage(code_page::pathFromArgument(isoPath.c_str()));
    if (!stream) throw Failure(std::string(messages::OpenIsoFailed));
    DiscImage image(std::move(stream));
    image.readHead();
    const std::optional<FileListLocation> location = findFileList(image.head());
    if (!location) throw Failure(std::string(messages::FileListNotFound));
    const Counts counts = insertScenarioFiles(image, *location, table, out);
    image.close();
    printDone(out, counts.added, counts.notAdded);
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, const ImageOpener& openImage) {
    if (args.size() < 2) {
        printUsage(out);
        return 0;
    }
    try {
        ScenarioTable table = collectScenarioFiles(code_page::pathFromArgument(args[1].c_str()), out);
        if (table.empty()) throw Failure(std::string(messages::NoScnFileFound));
        return runOnImage(args[0], table, out, openImage);
    } catch (const Failure& failure) {
        printLine(out, failure.line());
        return 1;
    }
}

}  // namespace discsplice
