// The pack's bytes, its two limits, and the failures that must leave no usable pack.
#include <gtest/gtest.h>

#include <map>

#include "cliphoard_run.h"

namespace cliphoard_test {
namespace {

const std::string Collecting = "Collecting files...\n";
const std::string AllDone = "All done.\n";

// Expected progress for a pack of `count` clips, with a full thousand at the end included: 50000
// gives fifty lines, the last being "50000 files done.".
std::string progressLines(uint32_t count) {
    std::string lines;
    for (uint32_t done = 1000; done <= count; done += 1000) {
        lines += std::to_string(done) + " files done.\n";
    }
    return lines;
}

// The plug-in takes a pack only with an entry count of 1 to 50000; a header area that
// is missing or reads as zeros can never give one.
void expectNoAcceptableHeader(const fs::path& pack, uint32_t clipCount) {
    // A failed run may leave no pack at all, which satisfies the check as well.
    if (!fs::exists(pack)) return;
    const std::string bytes = readFile(pack);
    // For two clips the header area is 8 + 24 = 32 bytes. `substr` returns less when the file is
    // shorter, and the comparison then covers just the bytes that exist, so an empty file passes.
    const std::string header = bytes.substr(0, 8 + 12 * size_t{clipCount});
    EXPECT_EQ(header, std::string(header.size(), '\0'));
}

// The map iterates by ascending id, which is also the order the pack must have, whatever order the
// files are listed in. The index ends at 68, so clip 3 (empty) and clip 7 both start at 68, clip
// 42 at 1068, clip 100000 at 1085 and clip 999999999 at 2622528.
TEST(CliphoardPack, LayoutIsIndexThenClipsBackToBack) {
    ScratchFolder scratch;
    const std::map<uint32_t, size_t> sizes = {
        {7, 1000}, {3, 0}, {100000, 2621443}, {42, 17}, {999999999, 1}};
    for (const auto& [id, size] : sizes) {
        writeFile(scratch.clips() / ("v" + std::to_string(id) + ".at3"), clipBytes(id, size));
    }
    // An older pack of that name is replaced, not overwritten in place.
    writeFile(scratch.work() / "at3.pak", clipBytes(0, 4 << 20));

    const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});

    EXPECT_EQ(run.out, Collecting + "Creating at3.pak, files: 5\n" + AllDone);
    EXPECT_EQ(run.status, 0);
    const Pack pack = readPack(scratch.work() / "at3.pak");
    EXPECT_EQ(pack.count, 5u);
    // The explicit length keeps the zero byte that fills the tag up to four bytes.
    EXPECT_EQ(pack.tag, std::string("at3\0", 4));
    // Must stop the test on a mismatch, because the loop advances `entry` once per expected clip
    // and would run past the end of a shorter index.
    ASSERT_EQ(pack.entries.size(), sizes.size());
    uint32_t offset = 8 + 12 * 5;
    auto entry = pack.entries.begin();
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        EXPECT_EQ(*entry, (PackEntry{id, offset, uint32_t(size)}));
        EXPECT_EQ(pack.bytes.substr(entry->offset, entry->size), clipBytes(id, size));
        offset += uint32_t(size);
        ++entry;
    }
    // The older pack had 4194304 bytes and the new one ends at 2622529, so any leftover tail would
    // show here.
    EXPECT_EQ(pack.bytes.size(), offset);
    // The empty clip takes no room: its offset is the next clip's.
    EXPECT_EQ(pack.entries[0].size, 0u);
    EXPECT_EQ(pack.entries[0].offset, pack.entries[1].offset);
}

// The limit itself is still allowed. Each clip is a single byte, the low eight bits of its id,
// which keeps the offsets easy to work out.
TEST(CliphoardPack, FiftyThousandClipsFitInOnePack) {
    constexpr uint32_t Count = 50000;
    ScratchFolder scratch;
    for (uint32_t id = 1; id <= Count; ++id) {
        writeFile(scratch.clips() / ("v" + std::to_string(id) + ".wav"), std::string(1, char(id)));
    }
    const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});
    EXPECT_EQ(run.out, Collecting + "Creating wav.pak, files: 50000\n" + progressLines(Count) +
                           AllDone);
    EXPECT_EQ(run.status, 0);
    const Pack pack = readPack(scratch.work() / "wav.pak");
    ASSERT_EQ(pack.count, Count);
    // The last clip follows 8 + 600000 bytes of header and index and 49999 one-byte clips, so it
    // starts at 650007 and the file is 650008 bytes long.
    EXPECT_EQ(pack.entries.back(), (PackEntry{Count, 8 + 12 * Count + Count - 1, 1}));
    EXPECT_EQ(pack.bytes.size(), 8 + 13 * size_t{Count});
    EXPECT_EQ(pack.bytes.back(), char(Count));
}

// The clips of the oversized format are empty, so the number of files alone causes the refusal.
// The pack is announced with its count first, and the error follows before any progress line or
// file.
TEST(CliphoardPack, OneClipOverTheLimitStopsBeforeThatPack) {
    constexpr uint32_t Count = 50001;
    ScratchFolder scratch;
    for (uint32_t id = 1; id <= Count; ++id) {
        writeFile(scratch.clips() / ("v" + std::to_string(id) + ".ogg"), "");
    }
    writeFile(scratch.clips() / "v1.at3", "at3");
    writeFile(scratch.clips() / "v1.wav", "wav");

    const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});

    EXPECT_EQ(run.out, Collecting + "Creating at3.pak, files: 1\n" +
                           "Creating ogg.pak, files: 50001\n" +
                           "Error, could not create pack with over 50000 files!\n");
    EXPECT_EQ(run.status, 255);
    // Earlier formats are complete, this one and later ones are not written.
    EXPECT_EQ(readPack(scratch.work() / "at3.pak").entries, (std::vector<PackEntry>{{1, 20, 3}}));
    EXPECT_EQ(folderNames(scratch.work()), std::vector<std::string>{"at3.pak"});
}

TEST(CliphoardPack, ClipEndingPastFourGibibytesIsRefusedBeforeCopying) {
    ScratchFolder scratch;
    writeFile(scratch.clips() / "v1.at3", clipBytes(1, 10));
    // Sparse, so nothing is written: clip data starts at 32, so v2 would end one byte late.
    const uint64_t tooLarge = 0xFFFFFFFFull - 32 - 10 + 1;
    writeFile(scratch.clips() / "v2.at3", "");
    fs::resize_file(scratch.clips() / "v2.at3", tooLarge);
    writeFile(scratch.clips() / "v1.wav", "wav");

    const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});

    EXPECT_EQ(run.out, Collecting + "Creating at3.pak, files: 2\n" +
                           "Error, could not create a file larger than 4GB!\n");
    EXPECT_EQ(run.status, 255);
    // At most the index area and the first clip may have been written. `file_size` throws if the
    // pack is missing, so this also requires the file to exist.
    EXPECT_LE(fs::file_size(scratch.work() / "at3.pak"), 32u + 10u);
    expectNoAcceptableHeader(scratch.work() / "at3.pak", 2);
    EXPECT_FALSE(fs::exists(scratch.work() / "wav.pak"));
}

TEST(CliphoardPack, UnopenableClipEndsTheRunWithoutAUsablePack) {
    if (const std::optional<std::string> why = restrictedAccessUnavailable()) GTEST_SKIP() << *why;
    ScratchFolder scratch;
    writeFile(scratch.clips() / "v1.at3", clipBytes(1, 100));
    writeFile(scratch.clips() / "v2.at3", clipBytes(2, 100));
    writeFile(scratch.clips() / "v3.at3", clipBytes(3, 100));
    writeFile(scratch.clips() / "v1.wav", "wav");
    // The clip in the middle is blocked, so the failure comes after the first clip and before the
    // third.
    fs::permissions(scratch.clips() / "v2.at3", fs::perms::none);

    const RunResult run =
        runCliphoard(scratch.work(), {scratch.clips().string()}, FileAccess::Restricted);

    EXPECT_EQ(run.out, Collecting + "Creating at3.pak, files: 3\n" + "Error, could not open " +
                           messagePath(scratch.clips(), "v2.at3") + "\n");
    EXPECT_EQ(run.status, 255);
    expectNoAcceptableHeader(scratch.work() / "at3.pak", 3);
    // The wav pack comes after at3 in the format order, so its absence shows that the error ended
    // the whole run.
    EXPECT_FALSE(fs::exists(scratch.work() / "wav.pak"));
}

TEST(CliphoardPack, PackThatCannotBeWrittenEndsTheRun) {
    // `blockPack` puts an obstacle at the pack's path before the run starts.
    struct Case {
        const char* name;
        void (*blockPack)(const fs::path& pack);
        const char* error;
    };
    // The two obstacles fail at different stages. A folder cannot be opened as a file, while
    // /dev/full opens normally and then refuses each write for lack of space, so the messages
    // differ.
    const std::vector<Case> cases = {
        {"name taken by a folder", [](const fs::path& pack) { fs::create_directory(pack); },
         "Error, could not create at3.pak\n"},
        {"device that is always full",
         [](const fs::path& pack) { fs::create_symlink("/dev/full", pack); },
         "Error, could not write at3.pak\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        writeFile(scratch.clips() / "v1.at3", clipBytes(1, 3 << 20));
        writeFile(scratch.clips() / "v1.wav", "wav");
        c.blockPack(scratch.work() / "at3.pak");

        const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});

        EXPECT_EQ(run.out, Collecting + "Creating at3.pak, files: 1\n" + c.error);
        EXPECT_EQ(run.status, 255);
        EXPECT_FALSE(fs::exists(scratch.work() / "wav.pak"));
    }
}

}  // namespace
}  // namespace cliphoard_test
