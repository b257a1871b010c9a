/*
 * Puts a folder's scenario files into a disc image and makes the image's file list lead to them.
 * run calls runChecked, which turns a Failure into a printed line and status 1; runOnImage opens
 * the image and reads its descriptors and directory trees; insertScenarioFiles plans and writes.
 * The ScenarioTable ties the steps together: it passes through scanRecords and planPlacement
 * before writeCopies reads each entry's record, sector and alreadyInPlace.
 */
#include "run.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>

#include "code_page.h"
#include "directory_tree.h"
#include "disc_image.h"
#include "failure.h"
#include "file_list.h"
#include "mc1_file.h"
#include "messages.h"
#include "placement.h"
#include "record_scan.h"
#include "scenario_copy.h"
#include "scenario_table.h"
#include "udf_anchor.h"
#include "volume_descriptors.h"

namespace discsplice {
namespace {

// A copy that was already in place counts as added too.
struct Counts {
    std::uint32_t added = 0;
    std::uint32_t notAdded = 0;
};

// Includes entries whose copies were already in place, so a run that follows an interrupted one
// still sets the marks that are missing.
std::set<std::string, std::less<>> addedNames(const ScenarioTable& table) {
    std::set<std::string, std::less<>> names;
    for (const auto& [name, entry] : table) {
        if (entry.record) names.insert(name);
    }
    return names;
}

// Writes only the mc1 files that gain a mark.
void markMc1Files(DiscImage& image, const std::vector<FileRecord>& records, const RecordScan& scan,
                  const ScenarioTable& table) {
    const auto names = addedNames(table);
    for (const std::size_t index : scan.mc1Records) {
        const FileRecord& record = records[index];
        std::vector<std::uint8_t> mc1 = image.readExtent(record.sector, record.size);
        if (markMc1Entries(mc1, names)) image.writeAt(record.sector * SectorBytes, mc1);
    }
}

// Writes every planned copy that is not in place yet and points its record, in the in-memory list, at it.
Counts writeCopies(DiscImage& image, const ScenarioTable& table, const std::vector<FileRecord>& records,
                   std::uint32_t binExtension, std::vector<std::uint8_t>& list, std::span<std::uint8_t> buffer,
                   std::ostream& out) {
    Counts counts;
    for (const auto& [name, entry] : table) {
        if (!entry.record) {
            ++counts.notAdded;
            printNotAdded(out, name);
            continue;
        }
        // Only the copy is skipped when it is in place. The record is still updated, because an
        // earlier run may have stopped after its copies and before its file list.
        if (!entry.alreadyInPlace) writeCopy(image, entry.sector, entry, name, buffer);
        updateRecord(list, records[*entry.record].offset, entry.size, binExtension, entry.sector);
        ++counts.added;
        printLine(out, messages::FileAdded, name);
    }
    return counts;
}

// Gives 0 when no extent is taken, which leaves the other operand of each max in placementArea to
// decide.
std::uint64_t treesEnd(const DirectoryTrees& trees) {
    std::uint64_t end = 0;
    for (const Extent& extent : trees.taken) end = std::max(end, extent.end);
    return end;
}

PlacementArea placementArea(const DiscImage& image, const VolumeDescriptors& descriptors, const DirectoryTrees& trees,
                            const RecordScan& scan) {
    // Rounds a partly filled last sector up: with 2048-byte sectors, 4097 bytes give (4097 + 2047)
    // / 2048 = 3.
    const std::uint64_t fileEnd = (image.length() + SectorBytes - 1) / SectorBytes;
    // The descriptors can state more sectors than the image file holds, so the larger of the two
    // counts.
    const std::uint64_t volumeEnd = std::max<std::uint64_t>(fileEnd, largestVolumeSpaceSize(descriptors));
    return {std::max(volumeEnd, treesEnd(trees)), std::max(scan.firstFree, treesEnd(trees))};
}

// On a UDF bridge the volume that grows ends in the anchor again.
std::uint64_t writeTrailingAnchor(DiscImage& image, const std::optional<std::vector<std::uint8_t>>& anchor,
                                  const Placement& placement) {
    // With newCopiesEnd at 0 there is no new end to mark, and the anchors stay as they are.
    if (!anchor || placement.newCopiesEnd == 0) return placement.copiesEnd;
    image.writeAt(placement.newCopiesEnd * SectorBytes,
                  anchorAt(*anchor, static_cast<std::uint32_t>(placement.newCopiesEnd)));
    // The anchor takes one sector itself: with newCopiesEnd at 5000 it lies in sector 5000, and
    // the volume must reach at least 5001.
    return std::max(placement.copiesEnd, placement.newCopiesEnd + 1);
}

// Every placement is planned before the first write. Then each step is durable before the next
// begins, so a run that stops anywhere leaves a state the game reads whole: the copies (and the
// volume size that covers them) while no record leads there yet, then the file list that leads to
// them, then the mc1 marks that send the game to the file list.
Counts insertScenarioFiles(DiscImage& image, const VolumeDescriptors& descriptors, const DirectoryTrees& trees,
                           ScenarioTable& table, std::ostream& out) {
    // runOnImage has already thrown if there is no file list, so this dereference relies on being
    // called from there.
    const FileListLocation& location = *trees.fileList;
    const std::vector<std::uint8_t> storedList = image.readExtent(location.sector, location.length);
    const ExtensionNumbers extensions = readExtensionNumbers(storedList);
    // A number of 0 means the extension was not found. The check comes before anything is written.
    if (extensions.bin == 0 || extensions.mc1 == 0) throw Failure(std::string(messages::ExtensionsNotFound));
    const std::vector<FileRecord> records = readRecords(storedList);
    const RecordScan scan = scanRecords(records, extensions, table);
    const std::optional<std::vector<std::uint8_t>> anchor = firstUdfAnchor(image);
    PlacementArea area = placementArea(image, descriptors, trees, scan);
    // Keeps one sector free behind the copies for the anchor that writeTrailingAnchor puts there.
    area.trailingSectors = anchor ? 1 : 0;
    std::vector<std::uint8_t> buffer(CopyBufferBytes);
    // The callback compares a file with the sectors its record names now. It borrows the same
    // buffer that writeCopies uses later, once planning is over.
    const Placement placement = planPlacement(
        table, records, area, [&](const std::string& name, const FileRecord& record, const ScenarioEntry& entry) {
            return copyInPlace(image, record.sector, entry, name, buffer);
        });

    // Changes go to a second list of the same layout, so the offsets in records fit it and
    // storedList stays as read for the comparison below.
    std::vector<std::uint8_t> list = storedList;
    const Counts counts = writeCopies(image, table, records, extensions.bin, list, buffer, out);
    const std::uint64_t volumeEnd = writeTrailingAnchor(image, anchor, placement);
    growVolume(image, descriptors, static_cast<std::uint32_t>(volumeEnd));
    image.sync();
    // When every record already leads to its copy the lists are equal, and the list on the disc is
    // not rewritten.
    if (list != storedList) image.writeAt(location.sector * SectorBytes, list);
    image.sync();
    markMc1Files(image, records, scan, table);
    image.sync();
    return counts;
}

int runOnImage(const std::string& isoPath, ScenarioTable& table, std::ostream& out, const ImageOpener& openImage) {
    std::unique_ptr<ImageStream> stream = openImage(code_page::pathFromArgument(isoPath.c_str()));
    if (!stream) throw Failure(std::string(messages::OpenIsoFailed));
    DiscImage image(std::move(stream));
    const VolumeDescriptors descriptors = readVolumeDescriptors(image);
    const DirectoryTrees trees = readDirectoryTrees(image, descriptors);
    if (!trees.fileList) throw Failure(std::string(messages::FileListNotFound));
    const Counts counts = insertScenarioFiles(image, descriptors, trees, table, out);
    // Closing comes before the closing line, so the counts are printed only after close has
    // returned.
    image.close();
    printDone(out, counts.added, counts.notAdded);
    return 0;
}

int runChecked(const std::vector<std::string>& args, std::ostream& out, const ImageOpener& openImage) {
    if (args.size() < 2) {
        printUsage(out);
        return 0;
    }
    try {
        // The folder is listed before the image is opened, so a folder without scenario files ends
        // the run with the image untouched.
        ScenarioTable table = collectScenarioFiles(code_page::pathFromArgument(args[1].c_str()), out);
        if (table.empty()) throw Failure(std::string(messages::NoScnFileFound));
        return runOnImage(args[0], table, out, openImage);
    } catch (const Failure& failure) {
        printLine(out, failure.line());
        return 1;
    }
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, const ImageOpener& openImage) {
    const int status = runChecked(args, out, openImage);
    // One flush here serves the usage text, error lines and a completed run alike.
    out.flush();
    return status;
}

}  // namespace discsplice
