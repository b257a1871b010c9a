// The scans of the volume descriptors, the file list and the mc1 files, and placement planning, on
// hand-made bytes.
// Buffers are sized exactly, so a scan that strays past one fails under the sanitizers too.

#include <gtest/gtest.h>

#include <string>

#include "failure.h"
#include "file_list.h"
#include "mc1_file.h"
#include "memory_stream.h"
#include "placement.h"
#include "udf_anchor.h"
#include "volume_descriptors.h"

namespace discsplice {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& bytes, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

VolumeDescriptors readDescriptorsOf(const Bytes& bytes) {
    DiscImage image(std::make_unique<disctest::MemoryStream>(bytes));
    return readVolumeDescriptors(image);
}

void putDescriptor(Bytes& image, std::uint64_t sector, std::uint8_t type) {
    image[sector * 2048] = type;
    put(image, sector * 2048 + 1, "CD001");
}

TEST(VolumeDescriptors, SetEndsAtItsTerminatorOrTheFirstSectorThatIsNoDescriptor) {
    Bytes image(22 * 2048, 0);
    EXPECT_FALSE(readDescriptorsOf(image).primary);  // no descriptors: the system area alone
    putDescriptor(image, 16, 1);
    putDescriptor(image, 17, 2);
    putDescriptor(image, 18, 255);
    putDescriptor(image, 19, 2);  // behind the terminator: not read
    put32(image, 16 * 2048 + 80, 1234);
    put32(image, 17 * 2048 + 80, 2000);
    const VolumeDescriptors set = readDescriptorsOf(image);
    ASSERT_TRUE(set.primary);
    EXPECT_EQ(set.primary->sector, 16u);
    EXPECT_EQ(storedVolumeSpaceSize(set), 1234u);
    EXPECT_EQ(largestVolumeSpaceSize(set), 2000u);
    ASSERT_EQ(set.volumes.size(), 2u);
    EXPECT_EQ(set.volumes[1].sector, 17u);

    putDescriptor(image, 18, 3);  // no terminator: the set goes on up to the first sector that is none
    EXPECT_EQ(readDescriptorsOf(image).volumes.size(), 3u);
    putDescriptor(image, 21, 2);  // behind a sector that is no descriptor
    EXPECT_EQ(readDescriptorsOf(image).volumes.size(), 3u);
}

TEST(FileList, ExtensionTableEndsAtAnEmptySlotOrTheListsEnd) {
    struct Case {
        std::vector<std::string> slots;  // from offset 4, each exactly 4 bytes
        std::uint32_t bin, mc1;
    };
    const Case cases[] = {
        {{std::string("bin\0", 4), std::string("mc1\0", 4)}, 1, 2},  // list ends without an empty slot
        {{std::string("mc1\0", 4), std::string("bin\0", 4), std::string("dat\0", 4), std::string("bin\0", 4)}, 4, 1},
        {{std::string("binx"), std::string("mc1 ", 4)}, 0, 0},
        {{std::string("dat\0", 4), std::string("\0bin", 4), std::string("bin\0", 4)}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes list(4 + 4 * c.slots.size(), 0);
        for (std::size_t k = 0; k < c.slots.size(); ++k) put(list, 4 + 4 * k, c.slots[k]);
        const ExtensionNumbers numbers = readExtensionNumbers(list);
        EXPECT_EQ(numbers.bin, c.bin) << c.slots.size();
        EXPECT_EQ(numbers.mc1, c.mc1) << c.slots.size();
    }
    EXPECT_EQ(readExtensionNumbers(Bytes{0, 0, 0, 0, 'b', 'i', 'n'}).bin, 0u);  // slot cut off by the end
}

TEST(FileList, RecordsAreWholeAndNamed) {
    Bytes list(1024 + 3 * 16 + 15, 0);
    put(list, 1024, "ABCDEFGH");  // eight characters, no zero byte
    put32(list, 1024 + 8, 5000);
    put32(list, 1024 + 12, 0x01ABCDEF);
    put(list, 1040, "empty");  // extension 0: skipped
    put32(list, 1040 + 12, 0x00000010);
    put(list, 1056, "x");
    put32(list, 1056 + 12, 0xFF000001);
    put(list, 1072, "cut");  // only 15 bytes left: no record
    put32(list, 1072 + 8, 0x01000001);
    const auto records = readRecords(list);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "ABCDEFGH");
    EXPECT_EQ(records[0].size, 5000u);
    EXPECT_EQ(records[0].sector, 0xABCDEFu);
    EXPECT_EQ(records[0].extension, 1u);
    EXPECT_EQ(records[1].offset, 1056u);
    EXPECT_EQ(records[1].extension, 255u);
    EXPECT_TRUE(readRecords(Bytes(1024 + 15, 1)).empty());
}

TEST(FileList, SectorSpanHasOneSectorMoreForExactMultiples) {
    EXPECT_EQ(sectorSpan(0), 1u);
    EXPECT_EQ(sectorSpan(2047), 1u);
    EXPECT_EQ(sectorSpan(2048), 2u);
    EXPECT_EQ(sectorSpan(0xFFFFFFFF), 0x200000u);  // no 32-bit wrap-around near 4 GiB
}

Bytes mc1(std::uint32_t count, std::vector<std::string_view> names, std::size_t size) {
    Bytes bytes(size, 0);
    put32(bytes, 0, count);
    for (std::size_t j = 0; j < names.size(); ++j) put(bytes, 16 + 32 * j, names[j]);
    return bytes;
}

TEST(Mc1File, MarksStayInsideTheFile) {
    const std::set<std::string, std::less<>> added{"a.bin", "b.bin"};
    Bytes file = mc1(0xFFFFFFFF, {"a.bin", "_a.bin", "q.bin"}, 16 + 32 * 3);
    markMc1Entries(file, added);
    EXPECT_EQ(file, mc1(0xFFFFFFFF, {"_.bin", "_a.bin", "q.bin"}, 16 + 32 * 3));

    Bytes cut = mc1(2, {"a.bin", "b.bin"}, 16 + 32 + 5);  // second name lacks its zero byte
    markMc1Entries(cut, added);
    EXPECT_EQ(cut, mc1(2, {"_.bin", "b.bin"}, 16 + 32 + 5));

    Bytes none = mc1(0, {"a.bin"}, 64);
    markMc1Entries(none, added);
    EXPECT_EQ(none, mc1(0, {"a.bin"}, 64));
    Bytes tiny{1, 0, 0};
    markMc1Entries(tiny, added);
    EXPECT_EQ(tiny, (Bytes{1, 0, 0}));
}

// A sector whose first 16 bytes are a UDF descriptor tag of the identifier, naming the location.
Bytes udfTag(std::uint16_t identifier, std::uint32_t location) {
    Bytes sector(2048, 0x5A);
    std::fill_n(sector.begin(), 16, 0);
    sector[0] = static_cast<std::uint8_t>(identifier);
    sector[2] = 2;
    put32(sector, 12, location);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 16; ++i) sum = static_cast<std::uint8_t>(sum + sector[i]);
    sector[4] = sum;
    return sector;
}

TEST(UdfAnchor, FoundOnlyWholeAtSector256AndRecordedAnewWithItsLocation) {
    const auto imageWith = [](const Bytes& sector) {
        Bytes bytes(256 * 2048, 0);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
        return DiscImage(std::make_unique<disctest::MemoryStream>(bytes));
    };
    const Bytes anchor = udfTag(2, 256);
    DiscImage image = imageWith(anchor);
    ASSERT_EQ(firstUdfAnchor(image), anchor);
    EXPECT_EQ(anchorAt(anchor, 1000), udfTag(2, 1000));

    Bytes badSum = anchor;
    ++badSum[4];
    for (const Bytes& other : {badSum, udfTag(2, 257), udfTag(1, 256), Bytes(2048, 0)}) {
        DiscImage none = imageWith(other);
        EXPECT_FALSE(firstUdfAnchor(none));
    }
    DiscImage shorter = imageWith(Bytes(anchor.begin(), anchor.end() - 1));
    EXPECT_FALSE(firstUdfAnchor(shorter));
}

// A plan over records alone, with copies never found in place unless a name is listed.
struct Planner {
    std::vector<FileRecord> records;
    ScenarioTable table;
    std::set<std::string> inPlace;

    void scenario(const std::string& name, std::uint32_t size, std::optional<std::size_t> record) {
        table[name] = ScenarioEntry{{}, size, record, 0, false};
    }
    Placement placement(PlacementArea area) {
        return planPlacement(table, records, area,
                             [this](const std::string&, const FileRecord& record, const ScenarioEntry&) {
                                 return inPlace.contains(record.name);
                             });
    }
};

TEST(Placement, NewCopiesGoBackToBackBehindTheImageAndEveryRecord) {
    Planner p;
    p.records = {{1024, "a", 10, 30, 1}, {1040, "b", 10, 103, 1}, {1056, "c", 5000, 20, 1}, {1072, "d", 4096, 40, 1}};
    p.scenario("a.bin", 2048, 0);   // 2 sectors
    p.scenario("b.bin", 100, 1);    // its old copy ends behind the image: [104, 105)
    p.scenario("d.bin", 4096, 3);   // 3 sectors
    p.scenario("e.bin", 100, std::nullopt);
    const Placement placement = p.placement({100, 90});
    EXPECT_EQ(placement.copiesEnd, 110u);
    EXPECT_EQ(placement.newCopiesEnd, 110u);
    EXPECT_EQ(p.table["a.bin"].sector, 104u);
    EXPECT_EQ(p.table["b.bin"].sector, 106u);
    EXPECT_EQ(p.table["d.bin"].sector, 107u);
    EXPECT_EQ(p.table["e.bin"].sector, 0u);
    EXPECT_EQ(p.placement({120, 90}).copiesEnd, 126u);  // an image or volume that ends later
    EXPECT_EQ(p.table["a.bin"].sector, 120u);
}

TEST(Placement, CopyAlreadyInPlaceStaysAndIsNotRewritten) {
    Planner p;
    p.records = {{1024, "a", 100, 100, 1}, {1040, "b", 100, 101, 1}, {1056, "c", 100, 60, 1}};
    p.inPlace = {"b", "c"};
    p.scenario("a.bin", 3000, 0);  // changed: its old sector is in use until the list is written
    p.scenario("b.bin", 100, 1);
    p.scenario("c.bin", 100, 2);   // in place, but among the game's files: placed anew
    EXPECT_EQ(p.placement({102, 100}).copiesEnd, 105u);
    EXPECT_EQ(p.table["a.bin"].sector, 102u);
    EXPECT_FALSE(p.table["a.bin"].alreadyInPlace);
    EXPECT_EQ(p.table["b.bin"].sector, 101u);
    EXPECT_TRUE(p.table["b.bin"].alreadyInPlace);
    EXPECT_EQ(p.table["c.bin"].sector, 104u);
    EXPECT_FALSE(p.table["c.bin"].alreadyInPlace);

    p.scenario("a.bin", 3000, std::nullopt);
    p.scenario("c.bin", 100, std::nullopt);
    EXPECT_EQ(p.placement({102, 100, 1}).copiesEnd, 102u);  // only b, kept: nothing is written
    EXPECT_EQ(p.placement({102, 100, 1}).newCopiesEnd, 0u);
}

TEST(Placement, RefusesCopiesPast4GiB) {
    const auto failureOf = [](Planner p, PlacementArea area) -> std::string {
        try {
            p.placement(area);
        } catch (const Failure& failure) {
            return failure.line();
        }
        return "";
    };
    Planner p;
    p.records = {{1024, "a", 100, 50, 1}};
    p.scenario("a.bin", 100, 0);
    EXPECT_EQ(failureOf(p, {MaxImageSectors - 1, 18}), "");
    EXPECT_EQ(failureOf(p, {MaxImageSectors, 18}), "Image full, cannot place :a.bin");
    EXPECT_EQ(failureOf(p, {MaxImageSectors - 1, 18, 1}), "Image full, cannot place :a.bin");  // a trailing sector
    p.records = {{1024, "a", 100, 0xFFFFFF, 1}};  // a record behind 4 GiB
    EXPECT_EQ(failureOf(p, {100, 18}), "Image full, cannot place :a.bin");
    p.scenario("a.bin", 100, std::nullopt);  // nothing to place
    EXPECT_EQ(failureOf(p, {MaxImageSectors, 18}), "");
}

}  // namespace
}  // namespace discsplice
