/*
 * Compares disc images byte by byte and record by record, and reports mismatches as gtest failures
 * instead of returning a verdict. Images arrive as bytes already read, and places in them come
 * from the extents of the Disc or from the file list inside the image itself. One check also opens
 * the file at disc.image again, so there the file and the bytes passed in must match. Extents and
 * records count in sectors of 2048 bytes, ranges in bytes.
 */
#include "disc_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace disctest {

std::map<std::string, ImageRecord> recordsByName(const Bytes& image, const Disc& disc) {
    std::map<std::string, ImageRecord> byName;
    // Assigning through the index replaces an earlier record of the same name; emplace would keep
    // the first.
    for (const ImageRecord& record : imageRecords(image, disc.extents.at(disc.list))) byName[record.name] = record;
    return byName;
}

std::uint64_t imageEnd(const Bytes& image) {
    // Rounds a partly filled sector up: 4096 bytes give 2, 4097 give 3. The stored volume size
    // already counts sectors.
    return std::max<std::uint64_t>((image.size() + 2047) / 2048, le32(image, VolumeSizeOffset));
}

void expectCopy(const Bytes& image, const ImageRecord& record, const Bytes& contents) {
    EXPECT_EQ(record.size, contents.size()) << record.name;
    EXPECT_EQ(imageBytes(image, record.sector, record.size), contents) << record.name;
    // With a size of 3000 and a span of two sectors, the tail is 4096 - 3000 = 1096 bytes.
    const std::uint64_t tail = span(record.size) * 2048 - record.size;
    const Bytes spanBytes = imageBytes(image, record.sector, span(record.size) * 2048);
    EXPECT_EQ(Bytes(spanBytes.end() - static_cast<std::ptrdiff_t>(tail), spanBytes.end()), Bytes(tail, 0))
        << record.name;
}

void expectChangesWithin(const Bytes& before, const Bytes& after, const std::vector<ByteRange>& ranges) {
    const std::size_t size = std::max(before.size(), after.size());
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t was = i < before.size() ? before[i] : 0;
        const std::uint8_t now = i < after.size() ? after[i] : 0;
        if (was == now) continue;
        const bool allowed = std::any_of(ranges.begin(), ranges.end(),
                                         [i](const ByteRange& r) { return r.first <= i && i < r.second; });
        if (!allowed) {
            ADD_FAILURE() << "byte " << i << " (sector " << i / 2048 << ") changed outside the allowed ranges";
            // One failure is enough: shifted data would otherwise report nearly every byte.
            return;
        }
    }
}

void expectTreeReadable(const Disc& disc, const Bytes& image, const fs::path& work) {
    std::map<std::string, Bytes> expected;
    for (const auto& [name, bytes] : disc.files) {
        const Extent& extent = disc.extents.at(name);
        // A run may rewrite these in place, so they are compared with the image at their original
        // extents; the other files must still match their laid-out bytes.
        const bool rewritten = name == disc.list || name.ends_with(".mc1");
        expected[name] = rewritten ? imageBytes(image, extent.sector, extent.size) : bytes;
    }
    const IsoTrees trees = readIsoTrees(disc.image, work);
    for (const auto& [kind, tree] : {std::pair{"iso", &trees.iso}, {"joliet", &trees.joliet}, {"rock ridge", &trees.rockRidge}}) {
        // The Joliet and Rock Ridge trees may be absent, but an empty ISO tree goes on and fails.
        if (tree != &trees.iso && tree->empty()) continue;
        for (const auto& [name, bytes] : expected) {
            EXPECT_TRUE(tree->contains(name)) << kind << " tree lacks " << name;
            if (tree->contains(name)) {
                EXPECT_TRUE(tree->at(name) == bytes) << kind << " tree: " << name << " changed";
            }
        }
        // Every expected name was looked up above, so equal sizes also rule out extra names.
        EXPECT_EQ(tree->size(), expected.size()) << kind;
    }
}

void expectConsistentAfterStop(const StoppedRun& run, const Bytes& image) {
    const auto byteAt = [](const Bytes& bytes, std::size_t i) { return i < bytes.size() ? bytes[i] : std::uint8_t{0}; };
    const std::size_t size = std::max({run.before.size(), run.finished.size(), image.size()});
    for (std::size_t i = 0; i < size; ++i) {
        // Passes a mix of old and new bytes; the checks below reject such a mix within one copy or
        // structure.
        if (byteAt(image, i) != byteAt(run.before, i) && byteAt(image, i) != byteAt(run.finished, i)) {
            ADD_FAILURE() << "byte " << i << " (sector " << i / 2048 << ") holds what no complete run leaves";
            break;
        }
    }
    const std::vector<ImageRecord> before = imageRecords(run.before, run.list);
    const std::vector<ImageRecord> finished = imageRecords(run.finished, run.list);
    const std::vector<ImageRecord> now = imageRecords(image, run.list);
    // Returns on a mismatch, as the loop indexes the earlier records by the same i.
    ASSERT_EQ(now.size(), before.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Widened before multiplying: sector 0x200000 starts at 4 GiB, which wraps to 0 in 32
        // bits.
        if (std::uint64_t{now[i].sector} * 2048 + now[i].size > image.size()) {
            ADD_FAILURE() << "record " << now[i].name << " leads past the end of the image";
            continue;
        }
        const Bytes copy = imageBytes(image, now[i].sector, now[i].size);
        // Each image is read through its own record, since a copy may have moved between the two.
        EXPECT_TRUE(copy == imageBytes(run.before, before[i].sector, before[i].size) ||
                    copy == imageBytes(run.finished, finished[i].sector, finished[i].size))
            << "record " << now[i].name << " leads to an incomplete copy";
    }
    const auto asBeforeOrFinished = [&](std::uint64_t sector, std::uint64_t bytes) {
        const Bytes now = imageBytes(image, sector, bytes);
        return now == imageBytes(run.before, sector, bytes) || now == imageBytes(run.finished, sector, bytes);
    };
    EXPECT_TRUE(asBeforeOrFinished(16, 2048)) << "the volume descriptor is neither as before nor as finished";
    for (const Extent& mc1 : run.mc1Files) {
        EXPECT_TRUE(asBeforeOrFinished(mc1.sector, mc1.size)) << "an mc1 file at sector " << mc1.sector << " is half marked";
    }
    // The order of a run: copies and the volume size, then the file list, then the mc1 marks.
    const auto changed = [&](std::uint64_t sector, std::uint64_t bytes) {
        return imageBytes(image, sector, bytes) != imageBytes(run.before, sector, bytes);
    };
    const auto asFinished = [&](std::uint64_t sector, std::uint64_t bytes) {
        return imageBytes(image, sector, bytes) == imageBytes(run.finished, sector, bytes);
    };
    // Checked in one direction only: a raised volume size with the old list is a valid stopping
    // point.
    if (changed(run.list.sector, run.list.size)) {
        EXPECT_TRUE(asFinished(16, 2048)) << "the file list changed before the volume size was raised";
    }
    for (const Extent& mc1 : run.mc1Files) {
        if (!changed(mc1.sector, mc1.size)) continue;
        EXPECT_TRUE(asFinished(run.list.sector, run.list.size)) << "an mc1 file was marked before the file list was whole";
    }
}

ByteRange sectors(std::uint64_t first, std::uint64_t count) {
    return {first * 2048, (first + count) * 2048};
}

// Ends at the last content byte, not the sector's end: sector 100 with size 3000 gives [204800,
// 207800).
ByteRange extentBytes(const Extent& extent) {
    return {std::uint64_t{extent.sector} * 2048, std::uint64_t{extent.sector} * 2048 + extent.size};
}

}  // namespace disctest
