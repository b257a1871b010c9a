// Whole insertions on real images: placement, records, mc1 marks, the volume size, reruns.

#include <gtest/gtest.h>

#include "disc_checks.h"
#include "run_fixture.h"

namespace disctest {
namespace {

// Gives the sector just behind zz.dat, which ends last among gameLayout's files; its 2500 bytes
// take 2 sectors. Files that a layout adds may start right here, so this need not be the end of
// the image.
std::uint64_t firstFree(const Disc& disc) {
    const Extent& last = disc.extents.at("zz.dat");
    return last.sector + span(last.size);
}

// The keys differ in case on purpose: A.bin and c.BIN find no record although a and c with
// extension bin exist, so a match must be exact. With notes.txt that makes three files not added,
// next to three added.
TEST_F(DiscspliceTest, PlacesCopiesBackToBackInByteOrderBehindTheImage) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    const Bytes before = readBytes(disc.image);
    const std::map<std::string, Bytes> files = {
        {"a.bin", pattern(2047, 11)}, {"b.bin", pattern(2048, 12)}, {"c.bin", Bytes{}},
        {"A.bin", pattern(10, 13)},   {"c.BIN", pattern(10, 14)},   {"notes.txt", pattern(10, 15)},
    };
    for (const auto& [name, bytes] : files) scenario(name, bytes);
    // A folder whose name looks like a scenario file must be passed over: it appears in no message
    // and in neither count of the Done line.
    fs::create_directories(scns / "sub.bin");

    // The third argument must have no effect on the run.
    const RunResult result = runDiscsplice({disc.image.string(), scns.string(), "ignored"});
    EXPECT_EQ(result.status, 0);
    // Messages follow the byte order of the full names, not the order added or not added. Capitals
    // sort first, so c.BIN (B is 0x42) comes before c.bin (b is 0x62).
    EXPECT_EQ(afterFoundLines(result.output), notAddedLine("A.bin") + addedLine("a.bin") + addedLine("b.bin") +
                                 notAddedLine("c.BIN") + addedLine("c.bin") + notAddedLine("notes.txt") +
                                 doneLine(3, 3));

    const Bytes after = readBytes(disc.image);
    const std::uint64_t e = imageEnd(before);
    auto records = recordsByName(after, disc);
    // Spans: 2047 bytes take 1 sector, 2048 bytes take 2, 0 bytes take 1.
    EXPECT_EQ(records["a"].sector, e);
    EXPECT_EQ(records["b"].sector, e + 1);
    EXPECT_EQ(records["c"].sector, e + 3);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(records[name].extension, Bin) << name;
        expectCopy(after, records[name], files.at(std::string(name) + ".bin"));
    }
    // Records without a scenario file keep their extent: ev still leads to its mc1 file, and zz
    // keeps its size.
    EXPECT_EQ(records["ev"].sector, disc.extents.at("ev.mc1").sector);
    EXPECT_EQ(records["zz"].size, 2500u);

    const std::uint64_t end = e + 4;
    // Makes the next checks meaningful: the volume size has to grow, so a field left untouched
    // could not pass them.
    ASSERT_GT(end, le32(before, VolumeSizeOffset));
    // ISO 9660 stores this field twice, little-endian and then big-endian, and both halves must
    // agree.
    EXPECT_EQ(le32(after, VolumeSizeOffset), end);
    EXPECT_EQ(be32(after, VolumeSizeOffset + 4), end);
    EXPECT_GE(after.size(), end * 2048);

    const Extent& mc1 = disc.extents.at("ev.mc1");
    // Entries naming added files now read _.bin, while zz.bin keeps its name because no such
    // scenario file was added.
    EXPECT_EQ(imageBytes(after, mc1.sector, mc1.size), mc1File(4, {"_.bin", "_.bin", "zz.bin", "_.bin"}));
    // The four sectors from e are 1 for a, 2 for b and 1 for the empty c. A changed byte outside
    // these ranges fails the test.
    expectChangesWithin(before, after,
                        {extentBytes(disc.extents.at("data.lst")), extentBytes(mc1),
                         {VolumeSizeOffset, VolumeSizeOffset + 8}, sectors(e, 4)});
    expectTreeReadable(disc, after, work);
}

// The first byte of é is above 0x7F (0xC3 in UTF-8, 0xE9 in code page 1252). Compared as signed
// chars it would be negative and sort before Z; as unsigned bytes the order is Z (0x5A), m (0x6D),
// z (0x7A), é.
TEST_F(DiscspliceTest, KeyOrderIsUnsignedByteOrderNotListingOrder) {
    DiscLayout layout = gameLayout();
    const std::vector<std::string> names = {"z", "\xC3\xA9", "Z", "m"};
    // The records spell "é" as the program does, in its code page.
    for (const std::string& name : names) layout.records.push_back({programName(name), Bin, "a.bin"});
    const Disc disc = buildDisc(work / "disc", layout);
    const Bytes before = readBytes(disc.image);
    for (std::size_t i = 0; i < names.size(); ++i) scenario(names[i] + ".bin", pattern(3000, static_cast<std::uint8_t>(i)));

    const RunResult result = insert(disc);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(afterFoundLines(result.output), addedLine("Z.bin") + addedLine("m.bin") + addedLine("z.bin") +
                                 addedLine(programName("\xC3\xA9.bin")) + doneLine(4, 0));
    // Each file has 3000 bytes and takes 2 sectors, so the copies start at e, e + 2, e + 4 and e +
    // 6 in key order.
    const std::uint64_t e = imageEnd(before);
    auto records = recordsByName(readBytes(disc.image), disc);
    EXPECT_EQ(records["Z"].sector, e);
    EXPECT_EQ(records["m"].sector, e + 2);
    EXPECT_EQ(records["z"].sector, e + 4);
    EXPECT_EQ(records[programName("\xC3\xA9")].sector, e + 6);
    expectTreeReadable(disc, readBytes(disc.image), work);
}

// When two records share name and extension, the later one wins: the earlier must keep both its
// sector and its size.
TEST_F(DiscspliceTest, OnlyTheLaterOfTwoRecordsWithOneNameIsRepointed) {
    DiscLayout layout = gameLayout();
    layout.files["a2.bin"] = pattern(700, 9);
    layout.records.push_back({"a", Bin, "a2.bin"});
    const Disc disc = buildDisc(work / "disc", layout);
    const std::uint64_t end = imageEnd(readBytes(disc.image));
    scenario("a.bin", pattern(4000, 21));
    ASSERT_EQ(insert(disc).status, 0);

    const Bytes after = readBytes(disc.image);
    // Reads the records as a list, since a lookup by name holds just one a. The five records of
    // gameLayout come first, so the one pushed above has index 5.
    const std::vector<ImageRecord> records = imageRecords(after, disc.extents.at("data.lst"));
    EXPECT_EQ(records[0].sector, disc.extents.at("a.bin").sector);
    EXPECT_EQ(records[0].size, 5000u);
    EXPECT_EQ(records[5].name, "a");
    EXPECT_EQ(records[5].sector, end);
    expectCopy(after, records[5], pattern(4000, 21));
    expectTreeReadable(disc, after, work);
}

// Each entry covers one rule. In ev.mc1, a.bin is added and marked; q.bin has a scenario file but
// no record, so it stays; _b.bin is added but already starts with an underscore; c.bin is added
// but lies beyond the count of 3. In ex.mc1, b.bin has no scenario file, and its a.bin shows that
// more than one mc1 file is marked.
TEST_F(DiscspliceTest, Mc1EntriesAreMarkedOnlyForAddedFilesAndNeverTwice) {
    DiscLayout layout = gameLayout();
    layout.files["ev.mc1"] = mc1File(3, {"a.bin", "q.bin", "_b.bin", "c.bin"});  // c.bin lies past the count
    layout.files["ex.mc1"] = mc1File(2, {"b.bin", "a.bin"});
    layout.records.push_back({"_b", Bin, "b.bin"});
    layout.records.push_back({"ex", Mc1, "ex.mc1"});
    const Disc disc = buildDisc(work / "disc", layout);
    for (const char* name : {"a.bin", "c.bin", "q.bin", "_b.bin"}) scenario(name, pattern(100, 5));

    ASSERT_EQ(insert(disc).status, 0);
    const Bytes once = readBytes(disc.image);
    const Extent& ev = disc.extents.at("ev.mc1");
    const Extent& ex = disc.extents.at("ex.mc1");
    EXPECT_EQ(imageBytes(once, ev.sector, ev.size), mc1File(3, {"_.bin", "q.bin", "_b.bin", "c.bin"}));
    EXPECT_EQ(imageBytes(once, ex.sector, ex.size), mc1File(2, {"b.bin", "_.bin"}));

    // The second run meets entries that are already marked and must leave them, and the whole
    // image, as they are.
    ASSERT_EQ(insert(disc).status, 0);
    EXPECT_EQ(readBytes(disc.image), once);
    expectTreeReadable(disc, once, work);
}

// A volume recorded as longer than the image file: the copies go behind the volume, not the file.
TEST_F(DiscspliceTest, VolumeLongerThanTheFileIsPlacedBehind) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    Bytes image = readBytes(disc.image);
    // Rounds the file up to whole sectors and adds 5, which leaves a gap between the end of the
    // file and the recorded end of the volume.
    const std::uint32_t volume = static_cast<std::uint32_t>((image.size() + 2047) / 2048) + 5;
    putLe32(image, VolumeSizeOffset, volume);
    // Writes the big-endian half with shifts of 24, 16, 8 and 0, so that both halves of the field
    // hold the same value.
    for (int i = 0; i < 4; ++i) image[VolumeSizeOffset + 4 + i] = static_cast<std::uint8_t>(volume >> (24 - 8 * i));
    writeBytes(disc.image, image);
    scenario("a.bin", pattern(2000, 3));

    ASSERT_EQ(insert(disc).status, 0);
    const Bytes after = readBytes(disc.image);
    EXPECT_EQ(recordsByName(after, disc)["a"].sector, volume);
    EXPECT_EQ(le32(after, VolumeSizeOffset), volume + 1);
    // The 2000 bytes take one sector, and the file must end exactly on that sector's boundary: the
    // gap and the tail of the last sector are part of the file.
    EXPECT_EQ(after.size(), (volume + 1) * 2048u);
    expectTreeReadable(disc, after, work);
}

// A scenario file without a record is reported and counted, but the run still ends with status 0.
TEST_F(DiscspliceTest, RunThatAddsNothingLeavesImageAsItWas) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    const Bytes before = readBytes(disc.image);
    scenario("x.bin", pattern(100, 1));
    const RunResult result = insert(disc);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Scn File Found :x.bin\n" + notAddedLine("x.bin") + doneLine(0, 1));
    EXPECT_EQ(readBytes(disc.image), before);
}

TEST_F(DiscspliceTest, RepeatedRunWithTheSameFilesLeavesImageByteIdentical) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    scenario("a.bin", pattern(6000, 1));
    scenario("b.bin", pattern(4096, 2));
    scenario("c.bin", Bytes{});
    ASSERT_EQ(insert(disc).status, 0);
    const Bytes once = readBytes(disc.image);
    // The files are reported as added again, yet the copies already in place must be recognised.
    // Appending them once more would move the records and grow the volume.
    const RunResult again = insert(disc);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(afterFoundLines(again.output), addedLine("a.bin") + addedLine("b.bin") + addedLine("c.bin") + doneLine(3, 0));
    EXPECT_EQ(readBytes(disc.image), once);
    expectTreeReadable(disc, once, work);
}

// A later run with fewer files, one of them changed: the copies it does not replace keep their bytes,
// and the changed file goes behind the image as it stands.
TEST_F(DiscspliceTest, LaterRunWithFewerFilesKeepsEarlierCopiesReadable) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    scenario("a.bin", pattern(6000, 1));
    scenario("b.bin", pattern(4096, 2));
    scenario("c.bin", pattern(10, 3));
    ASSERT_EQ(insert(disc).status, 0);
    const Bytes once = readBytes(disc.image);
    const std::uint64_t end = imageEnd(once);

    fs::remove(scns / "a.bin");
    fs::remove(scns / "c.bin");
    // The new b.bin has the same size as the old one, so the change shows in the content alone.
    scenario("b.bin", pattern(4096, 7));
    ASSERT_EQ(insert(disc).status, 0);
    const Bytes twice = readBytes(disc.image);
    auto records = recordsByName(twice, disc);
    expectCopy(twice, records["a"], pattern(6000, 1));
    expectCopy(twice, records["c"], pattern(10, 3));
    expectCopy(twice, records["b"], pattern(4096, 7));
    EXPECT_EQ(records["b"].sector, end);
    // Of the sectors, just the 3 new ones for 4096 bytes may change. The first copy of b lies
    // outside the ranges, so its bytes must survive too.
    expectChangesWithin(once, twice,
                        {extentBytes(disc.extents.at("data.lst")), extentBytes(disc.extents.at("ev.mc1")),
                         {VolumeSizeOffset, VolumeSizeOffset + 8}, sectors(end, 3)});
    expectTreeReadable(disc, twice, work);

    // The sectors of b's first copy stay as they are once no record leads there: nothing tells them
    // from data that no record and no tree names.
    scenario("b.bin", pattern(4096, 8));
    ASSERT_EQ(insert(disc).status, 0);
    // The third copy goes behind the second, which took 3 sectors, and not into the abandoned
    // sectors of the first.
    EXPECT_EQ(recordsByName(readBytes(disc.image), disc)["b"].sector, end + 3);
}

TEST_F(DiscspliceTest, GameScenarioFileBehindTheFreeSectorIsNotOverwritten) {
    DiscLayout layout = gameLayout();
    layout.files["zzz.bin"] = pattern(5000, 6);  // laid out after zz.dat, so behind E
    layout.records.push_back({"zzz", Bin, "zzz.bin"});
    const Disc disc = buildDisc(work / "disc", layout);
    const Extent& zzz = disc.extents.at("zzz.bin");
    // Both asserts secure the setup: zzz.bin starts right behind zz.dat, where a copy placed by
    // zz.dat's end alone would overwrite it, and the image reaches past the end of zzz.bin.
    ASSERT_EQ(zzz.sector, firstFree(disc));
    const std::uint64_t end = imageEnd(readBytes(disc.image));
    ASSERT_GE(end, zzz.sector + span(zzz.size));
    scenario("a.bin", pattern(100, 1));
    ASSERT_EQ(insert(disc).status, 0);

    const Bytes after = readBytes(disc.image);
    EXPECT_EQ(recordsByName(after, disc)["a"].sector, end);
    expectTreeReadable(disc, after, work);
}

}  // namespace
}  // namespace disctest
